#pragma once
// Lets the file list follow the tree's selection from the keyboard: Enter or Space enters the
// selected folder at once, and a selection moved with the arrow keys is entered after a short
// pause, so that holding an arrow key down does not list every folder on the way.
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace explorer {

class SelectionFollower : public QObject {
  public:
    static constexpr int kPauseMs = 300;

    // Enter runs the tree's click handling on its selected node; it is given the keys of the
    // tree's view widget.
    SelectionFollower(QWidget* treeView, std::function<void()> enter, QObject* parent);

    bool Following() const { return FFollowing; }
    void SetFollowing(bool on);
    // The selection changed: entered after the pause when following and a node is selected.
    void SelectionChanged(bool nodeSelected);
    // The click handling ran (a mouse release, Enter): nothing is left to follow.
    void Cancel() { FPause.stop(); }
    bool Pending() const { return FPause.isActive(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PauseEnded();

    QWidget* FTreeView;
    std::function<void()> FEnter;
    QTimer FPause;
    bool FFollowing = true;
};

}  // namespace explorer
