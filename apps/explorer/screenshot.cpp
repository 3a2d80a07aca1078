/*
 * Expands the window's first drive, clicks its first folder through ClickNode and grabs the window
 * into a PNG file. Between the steps Settle runs the event loop through ProcessEventsUntil, so
 * that one step's pending work has a moment to finish before the next. A missing drive, folder or
 * row is only reported on standard error: the picture is taken all the same, and the result tells
 * solely whether it was written.
 */
#include "screenshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <QTreeView>
#include <cstdio>

#include "controls/qt/qtcontrols.h"
#include "explorer_window.h"
#include "scripted_click.h"

namespace explorer {

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // done() is asked before the clock, so a condition that already holds gives true even with
        // a timeout of 0.
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

namespace {

// Lets pending work (the list's log line, repaints) run for a moment.
void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    // The limit lies 100 ms behind the condition, so Settle(50) normally ends through done() at 50
    // ms.
    ProcessEventsUntil([&] { return clock.elapsed() >= ms; }, ms + 100);
}

}  // namespace

int TakeScreenshot(ExplorerWindow& window, const std::string& fileName) {
    Ludrane::TSorvane* tree = window.Tree();
    host::TTreeNode* drive = tree->Items()->GetFirstNode();
    if (!drive) {
        std::fprintf(stderr, "ludrane-explorer: no drives to show\n");
    } else {
        drive->Expand(false);
        Settle(50);
        host::TTreeNode* folder = drive->getFirstChild();
        if (!folder) {
            std::fprintf(stderr, "ludrane-explorer: drive %s has no folders to click\n",
                         drive->Text().c_str());
        } else {
            // ClickNode refuses a row out of sight; the first drive and its first folder are the
            // top rows.
            host::qt::ViewOf(tree)->scrollToTop();
            Settle(20);
            if (!ClickNode(*tree, folder)) {
                std::fprintf(stderr, "ludrane-explorer: the folder %s is not on screen\n",
                             folder->Text().c_str());
            }
        }
    }
    Settle(100);
    const QPixmap picture = window.grab();
    if (picture.isNull() || !picture.save(QString::fromStdString(fileName), "PNG")) {
        std::fprintf(stderr, "ludrane-explorer: cannot write the picture %s\n", fileName.c_str());
        return 1;
    }
    return 0;
}

}  // namespace explorer
