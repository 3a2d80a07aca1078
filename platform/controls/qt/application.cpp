// The Qt widget set's message loop and cursor.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include "controls/widgetset.h"

namespace host::qt {

namespace {

// Cursors without a named constant here are matched by number, and a number that is not listed
// gets the arrow. Two cursors may share one shape: crHourGlass and -17 both wait, -5 and -22 are
// both the four-way arrow.
Qt::CursorShape ShapeOf(TCursor cursor) {
    switch (cursor) {
        case crNone:
            return Qt::BlankCursor;
        case crCross:
            return Qt::CrossCursor;
        case crIBeam:
            return Qt::IBeamCursor;
        case -5:
            return Qt::SizeAllCursor;  // crSize
        case -6:
            return Qt::SizeBDiagCursor;  // crSizeNESW
        case -7:
            return Qt::SizeVerCursor;  // crSizeNS
        case -8:
            return Qt::SizeFDiagCursor;  // crSizeNWSE
        case -9:
            return Qt::SizeHorCursor;  // crSizeWE
        case -10:
            return Qt::UpArrowCursor;  // crUpArrow
        case crHourGlass:
            return Qt::WaitCursor;
        case -12:
            return Qt::DragMoveCursor;  // crDrag
        case -13:
            return Qt::ForbiddenCursor;  // crNoDrop
        case -14:
            return Qt::SplitHCursor;  // crHSplit
        case -15:
            return Qt::SplitVCursor;  // crVSplit
        case -16:
            return Qt::DragCopyCursor;  // crMultiDrag
        case -17:
            return Qt::WaitCursor;  // crSQLWait
        case -18:
            return Qt::ForbiddenCursor;  // crNo
        case -19:
            return Qt::BusyCursor;  // crAppStart
        case -20:
            return Qt::WhatsThisCursor;  // crHelp
        case -21:
            return Qt::PointingHandCursor;  // crHandPoint
        case -22:
            return Qt::SizeAllCursor;  // crSizeAll
        default:
            return Qt::ArrowCursor;
    }
}

// False both before an application object exists, since the cast of null is null, and in a program
// that has only a QCoreApplication.
bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

}  // namespace host::qt

namespace host::widgetset {

// Asks for the application object, not for a running loop; one without a GUI counts as well.
bool HaveMessageLoop() {
    return QCoreApplication::instance() != nullptr;
}

// Sends what is already posted to objects of the calling thread, without fetching new input from
// the window system.
void DeliverPostedCalls() {
    QCoreApplication::sendPostedEvents();
}

// Handles what is pending and returns without waiting. Handlers run inside this call, so the
// caller's state may have changed when it comes back.
void ProcessMessages() {
    QCoreApplication::processEvents();
}

// Blocks until the loop is told to exit and returns the exit code.
int RunMessageLoop() {
    return QCoreApplication::exec();
}

// The loop ends with exit code 0, which RunMessageLoop then returns.
void QuitMessageLoop() {
    QCoreApplication::quit();
}

// Shown as the application's override cursor.
void SetScreenCursor(TCursor previous, TCursor cursor) {
    if (!qt::HaveGuiApplication()) return;
    if (cursor == crDefault) {
        // Every override goes: the default shape, not whatever was shown before.
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (previous == crDefault || !QGuiApplication::overrideCursor()) {
        // Qt keeps override cursors on a stack. Only the step away from crDefault, or an empty
        // stack, pushes an entry.
        QGuiApplication::setOverrideCursor(QCursor(qt::ShapeOf(cursor)));
    } else {
        // Replaces the top entry, so that going from crHourGlass to crCross leaves the stack no
        // deeper.
        QGuiApplication::changeOverrideCursor(QCursor(qt::ShapeOf(cursor)));
    }
}

}  // namespace host::widgetset
