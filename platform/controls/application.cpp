#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/forms.h"
#include "controls/painthold.h"
#include "controls/widgetset.h"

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
    if (!widgetset::HaveMessageLoop()) return;
    // A handler of a paint or focus message runs while the window system paints a window or
    // moves the focus: handling messages there would paint the window inside its own
    // painting, or destroy a window the focus is moving from.
    if (TMessageRouter::InPaintOrFocusChange()) return;
    painthold::GrantRequests();
    const auto start = std::chrono::steady_clock::now();
    if (start < FNextPass) {
        widgetset::DeliverPostedCalls();  // a lock and a look when nothing is posted
        return;
    }
    widgetset::ProcessMessages();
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
    // Whatever it raises goes no further than here, since callers sit on the window system's
    // dispatch.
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
    if (!widgetset::HaveMessageLoop()) return 0;
    int result = widgetset::RunMessageLoop();
    // Forms owned by the application go while the widget set is still there.
    DestroyComponents();
    return result;
}

void TApplication::Terminate() {
    if (widgetset::HaveMessageLoop()) widgetset::QuitMessageLoop();
}

TApplication::~TApplication() {
    // Without the widget set, owned windows cannot be torn down any more; the process is
    // ending anyway.
    if (!widgetset::HaveMessageLoop())
        while (ComponentCount() > 0) RemoveComponent(Components(ComponentCount() - 1));
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == FCursor) return;
    TCursor previous = FCursor;
    FCursor = cursor;
    widgetset::SetScreenCursor(previous, cursor);
}

}  // namespace host
