#pragma once
// Private to the library: what the tree's and the list's update locks do to their view so that
// releasing the lock repaints once.
#include <QScrollBar>
#include <QTreeView>

namespace host {

class TViewFreeze {
  public:
    // Stops painting. The emptied model must not take the scroll bars away meanwhile: that
    // would resize the viewport and cost a repaint more when the lock ends.
    void Freeze(QTreeView* view) {
        view->setUpdatesEnabled(false);
        FPolicies = {view->horizontalScrollBarPolicy(), view->verticalScrollBarPolicy()};
        view->setHorizontalScrollBarPolicy(Pinned(view->horizontalScrollBar()));
        view->setVerticalScrollBarPolicy(Pinned(view->verticalScrollBar()));
    }

    // Lays the new contents out while nothing paints, then lets the scroll bars follow them;
    // enabling updates afterwards paints once.
    void LayOut(QTreeView* view) const {
        view->doItemsLayout();
        view->setHorizontalScrollBarPolicy(FPolicies.first);
        view->setVerticalScrollBarPolicy(FPolicies.second);
    }

  private:
    static Qt::ScrollBarPolicy Pinned(const QScrollBar* bar) {
        return bar->isVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    }

    std::pair<Qt::ScrollBarPolicy, Qt::ScrollBarPolicy> FPolicies{Qt::ScrollBarAsNeeded,
                                                                  Qt::ScrollBarAsNeeded};
};

}  // namespace host
