#pragma once
// The --print-geometry file: where each visible node of the tree lies on the screen, so that a
// test driving the window from outside knows where to click. The file is replaced as a whole
// (written beside it, then renamed) each time the visible nodes change or scroll.
//
//     Generation <n>
//     Window     <x> <y> <width> <height>
//     Node       <level> <x> <y> <width> <height> <button x> <button y> <caption>
//
// Fields are separated by tabs; rectangles are global (screen) coordinates. The button point is
// the middle of the node's expand button.
#include <QObject>
#include <functional>
#include <string>

namespace Ludrane {
class TSorvane;
}
class QWidget;

namespace explorer {

class NodeGeometryFile {
  public:
    NodeGeometryFile(std::string fileName, const Ludrane::TSorvane& tree, const QWidget& window)
        : FFileName(std::move(fileName)), FTree(tree), FWindow(window) {}
    // False when the file could not be written.
    bool Write();

  private:
    std::string FFileName;
    const Ludrane::TSorvane& FTree;
    const QWidget& FWindow;
    int FGeneration = 0;
};

// Calls moved whenever the window or the tree's viewport moves or changes size (a window
// manager moving the window, a resize, the splitter), which moves the nodes on the screen.
class PlacementWatch : public QObject {
  public:
    PlacementWatch(QWidget& window, QWidget& viewport, std::function<void()> moved);
    ~PlacementWatch() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& FWindow;
    QWidget& FViewport;
    std::function<void()> FMoved;
};

}  // namespace explorer
