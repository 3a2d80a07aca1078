#include "selection_follower.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace explorer {

SelectionFollower::SelectionFollower(QWidget* treeView, std::function<void()> enter,
                                     QObject* parent)
    : QObject(parent), FTreeView(treeView), FEnter(std::move(enter)) {
    FPause.setSingleShot(true);
    FPause.setInterval(kPauseMs);
    connect(&FPause, &QTimer::timeout, this, [this] { PauseEnded(); });
    FTreeView->installEventFilter(this);
}

void SelectionFollower::SetFollowing(bool on) {
    FFollowing = on;
    if (!on) FPause.stop();
}

void SelectionFollower::SelectionChanged(bool nodeSelected) {
    if (FFollowing && nodeSelected) {
        FPause.start();  // restarted by every further move
    } else {
        FPause.stop();
    }
}

bool SelectionFollower::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FTreeView || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enterKey =
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!enterKey || modifiers != Qt::NoModifier) return false;
    // A held key would list the folder again and again.
    if (!key->isAutoRepeat()) {
        FPause.stop();
        FEnter();
    }
    return true;
}

void SelectionFollower::PauseEnded() {
    // A button still held belongs to a click whose release enters the folder itself.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
    FEnter();
}

}  // namespace explorer
