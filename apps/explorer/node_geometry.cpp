/*
 * Writes the screen positions of the window and of the tree's visible rows to a tab-separated
 * file, and calls back when either watched widget moves or resizes. Write builds the whole text in
 * memory, walking the open branches depth first, then puts it in a side file that is renamed over
 * the real one.
 */
#include "node_geometry.h"

#include <QEvent>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <sstream>

#include "Ludrane.h"
#include "controls/qt/qtcontrols.h"

namespace explorer {

namespace {

// A tab or line break in a node's text would otherwise split its line into extra fields or lines.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Writes the node's line when its row is on screen, then its children's when it is open.
void WriteVisible(std::ostream& out, const Ludrane::TSorvane& tree, host::TTreeNode* node) {
    for (; node; node = node->getNextSibling()) {
        int x = 0, y = 0, width = 0, height = 0;
        if (tree.NodeRect(node, x, y, width, height)) {
            QWidget* viewport = host::qt::ViewOf(&tree)->viewport();
            const QPoint topLeft = viewport->mapToGlobal(QPoint(x, y));
            const int indentation = host::qt::ViewOf(&tree)->indentation();
            // The button's point lies half an indentation left of the row and halfway down: a row
            // at x 40, y 60, height 18 with indentation 20 gives (30, 69) in the viewport.
            const QPoint button =
                viewport->mapToGlobal(QPoint(x - indentation / 2, y + height / 2));
            out << "Node\t" << node->Level() << '\t' << topLeft.x() << '\t' << topLeft.y() << '\t'
                << width << '\t' << height << '\t' << button.x() << '\t' << button.y() << '\t'
                << OneLine(node->Text()) << '\n';
        }
        // Outside the test above, because an open node scrolled out of view can still have
        // children on screen.
        if (node->Expanded()) WriteVisible(out, tree, node->getFirstChild());
    }
}

}  // namespace

bool NodeGeometryFile::Write() {
    std::ostringstream out;
    out << "Generation\t" << ++FGeneration << '\n';
    const QPoint origin = FWindow.mapToGlobal(QPoint(0, 0));
    out << "Window\t" << origin.x() << '\t' << origin.y() << '\t' << FWindow.width() << '\t'
        << FWindow.height() << '\n';
    WriteVisible(out, FTree, FTree.Items()->GetFirstNode());

    const std::string text = out.str();
    const std::string partial = FFileName + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors from flushing. On failure the previous geometry file stays as it was.
    if (std::fclose(file) != 0 || !written) return false;
    return std::rename(partial.c_str(), FFileName.c_str()) == 0;
}

PlacementWatch::PlacementWatch(QWidget& window, QWidget& viewport, std::function<void()> moved)
    : FWindow(window), FViewport(viewport), FMoved(std::move(moved)) {
    FWindow.installEventFilter(this);
    FViewport.installEventFilter(this);
}

PlacementWatch::~PlacementWatch() {
    FWindow.removeEventFilter(this);
    FViewport.removeEventFilter(this);
}

// The callback runs before the widget itself has handled the event, so work that needs the new
// layout has to be deferred.
bool PlacementWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize) && FMoved) FMoved();
    return QObject::eventFilter(watched, event);
}

}  // namespace explorer
