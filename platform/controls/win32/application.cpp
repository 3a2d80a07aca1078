// Forms, the message loop and the screen's cursor.
#include "controls/win32/window.h"

namespace host::widgetset::win32 {

namespace {

class TNativeForm final : public TWindowOf<TWindow> {
  public:
    explicit TNativeForm(TForm* form) {
        InitControls();
        Adopt(CreateWindowExA(0, ContainerClass(), form->Caption().c_str(),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              640, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    }

    bool IsTopLevel() const override { return true; }
    bool HasParent() const override { return false; }
    void SetParent(TWindow*) override {}  // a form stays a window of its own
};

TCursor ScreenCursor = crDefault;

LPCSTR CursorName(TCursor cursor) {
    switch (cursor) {
        case crCross:
            return IDC_CROSS;
        case crIBeam:
            return IDC_IBEAM;
        case -5:   // crSize
        case -22:  // crSizeAll
            return IDC_SIZEALL;
        case -6:
            return IDC_SIZENESW;
        case -7:
            return IDC_SIZENS;
        case -8:
            return IDC_SIZENWSE;
        case -9:
            return IDC_SIZEWE;
        case -10:
            return IDC_UPARROW;
        case crHourGlass:
        case -17:  // crSQLWait
            return IDC_WAIT;
        case -13:  // crNoDrop
        case -18:  // crNo
            return IDC_NO;
        case -19:
            return IDC_APPSTARTING;
        case -20:
            return IDC_HELP;
        case -21:
            return IDC_HAND;
        default:
            return IDC_ARROW;
    }
}

// Handles the waiting messages that filter (PM_QS_* flags, or 0 for all) lets through. A quit
// stops the pass and stays in the queue for the loop that waits for it.
void DispatchWaiting(UINT filter) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | filter)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace

HCURSOR ScreenCursorHandle(bool& overridden) {
    overridden = ScreenCursor != crDefault;
    if (!overridden || ScreenCursor == crNone) return nullptr;
    return LoadCursorA(nullptr, CursorName(ScreenCursor));
}

}  // namespace host::widgetset::win32

namespace host::widgetset {

std::unique_ptr<TWindow> CreateForm(TForm* form) {
    return std::make_unique<win32::TNativeForm>(form);
}

bool HaveMessageLoop() {
    return true;
}

// Messages posted to a window are the calls waiting here (the widget set keeps no queue of its
// own): they are handled between full passes too, input and painting are left for a pass.
void DeliverPostedCalls() {
    if (!(HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE)) return;
    win32::DispatchWaiting(PM_QS_POSTMESSAGE);
}

void ProcessMessages() {
    // Asking the queue costs a round trip to the window server under some systems: callers
    // space these passes out.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) return;
    win32::DispatchWaiting(0);
}

int RunMessageLoop() {
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void QuitMessageLoop() {
    PostQuitMessage(0);
}

void SetScreenCursor(TCursor, TCursor cursor) {
    win32::ScreenCursor = cursor;
    // Shown at once; windows keep it through WM_SETCURSOR until it is crDefault again.
    bool overridden = false;
    HCURSOR handle = win32::ScreenCursorHandle(overridden);
    ::SetCursor(overridden ? handle : LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace host::widgetset
