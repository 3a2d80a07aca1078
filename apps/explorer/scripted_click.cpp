/*
 * Turns a tree node into a left click on its row. The node's rectangle gives a point in the
 * viewport, which is mapped to both window and global coordinates; a move, a press and a release
 * then go to that point. sendEvent delivers each one before the next is sent.
 */
#include "scripted_click.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeView>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "Ludrane.h"
#include "controls/qt/qtcontrols.h"

namespace explorer {

namespace {

void SendMouse(QWindow* window, QEvent::Type type, QPoint windowPos, QPoint globalPos,
               Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, windowPos, globalPos, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

}  // namespace

bool ClickNode(Ludrane::TSorvane& tree, host::TTreeNode* node) {
    int x = 0, y = 0, width = 0, height = 0;
    if (!node || !tree.NodeRect(node, x, y, width, height)) return false;
    QWidget* viewport = host::qt::ViewOf(&tree)->viewport();
    QWidget* topLevel = viewport->window();
    QWindow* window = topLevel->windowHandle();
    // A top-level widget has no window handle until its native window is created, so nothing can
    // be clicked before that.
    if (!window) return false;
    // Over the caption, not the middle of a wide row, where nothing may be drawn.
    const QPoint inViewport(x + std::min(width / 2, 12), y + height / 2);
    const QPoint inWindow = viewport->mapTo(topLevel, inViewport);
    const QPoint global = viewport->mapToGlobal(inViewport);
    SendMouse(window, QEvent::MouseMove, inWindow, global, Qt::NoButton, Qt::NoButton);
    SendMouse(window, QEvent::MouseButtonPress, inWindow, global, Qt::LeftButton, Qt::LeftButton);
    // The last argument is the state after the event: no button is down any more, though the left
    // one caused it.
    SendMouse(window, QEvent::MouseButtonRelease, inWindow, global, Qt::LeftButton, Qt::NoButton);
    return true;
}

}  // namespace explorer
