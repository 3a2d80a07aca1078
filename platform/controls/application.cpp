#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/forms.h"
#include "controls/painthold.h"
#include "controls/router.h"

namespace host {

namespace {

TApplication& TheApplication() {
    static TApplication application;
    return application;
}

TScreen& TheScreen() {
    static TScreen screen;
    return screen;
}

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

bool HaveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

namespace painthold {

namespace {
std::vector<TClient*>& Requests() {
    static std::vector<TClient*> requests;
    return requests;
}
}  // namespace

void Request(TClient* client) {
    Requests().push_back(client);
}

void Withdraw(TClient* client) {
    auto& requests = Requests();
    requests.erase(std::remove(requests.begin(), requests.end(), client), requests.end());
}

void GrantRequests() {
    auto& requests = Requests();
    while (!requests.empty()) {
        TClient* client = requests.back();
        requests.pop_back();
        client->HoldForPump();
    }
}

}  // namespace painthold

TApplication* Application = &TheApplication();
TScreen* Screen = &TheScreen();

void TApplication::ProcessMessages() {
    if (!QCoreApplication::instance()) return;
    // A handler of a paint or focus message runs while Qt paints a window or moves the focus:
    // handling events there would paint the window inside its own painting, or delete a
    // window Qt is moving the focus from.
    if (TMessageRouter::InPaintOrFocusChange()) return;
    painthold::GrantRequests();
    const auto start = std::chrono::steady_clock::now();
    if (start < FNextPass) {
        QCoreApplication::sendPostedEvents();  // a lock and a look when nothing is posted
        return;
    }
    QCoreApplication::processEvents();
    // A pass that had much to do (laying out or painting a big tree) waits four times as long
    // as it took, so that the caller's own work keeps most of the time.
    const auto end = std::chrono::steady_clock::now();
    FNextPass = end + std::max<std::chrono::steady_clock::duration>(std::chrono::milliseconds(1),
                                                                    4 * (end - start));
}

namespace {

void WriteException(const char* what) {
    std::fprintf(stderr, "Exception: %s\n", what);
    std::fflush(stderr);
}

}  // namespace

void TApplication::HandleException(const std::exception& E) noexcept {
    if (!OnException) {
        WriteException(E.what());
        return;
    }
    // A copy: the handler may reassign the event or destroy what its closure refers to.
    // Whatever it raises goes no further than here, since callers sit on Qt's event dispatch.
    try {
        const TExceptionEvent handler = OnException;
        handler(this, E);
    } catch (const std::exception& raised) {
        WriteException(E.what());
        WriteException(raised.what());
    } catch (...) {
        WriteException(E.what());
        WriteException("Unknown exception");
    }
}

int TApplication::Run() {
    if (!QCoreApplication::instance()) return 0;
    int result = QCoreApplication::exec();
    // Forms owned by the application go while Qt is still there.
    DestroyComponents();
    return result;
}

void TApplication::Terminate() {
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

TApplication::~TApplication() {
    // Without Qt, owned windows cannot be torn down any more; the process is ending anyway.
    if (!QCoreApplication::instance())
        while (ComponentCount() > 0) RemoveComponent(Components(ComponentCount() - 1));
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == FCursor) return;
    TCursor previous = FCursor;
    FCursor = cursor;
    if (!HaveGuiApplication()) return;
    if (cursor == crDefault) {
        // Every override goes: the default shape, not whatever was shown before.
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (previous == crDefault || !QGuiApplication::overrideCursor()) {
        QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    } else {
        QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
    }
}

}  // namespace host
