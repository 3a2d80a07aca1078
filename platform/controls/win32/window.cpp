#include "controls/win32/window.h"

#include <cstring>
#include <optional>
#include <utility>

namespace host::widgetset::win32 {

namespace {

constexpr char kWindowProperty[] = "HostWindow";
constexpr UINT_PTR kSubclassId = 1;
constexpr UINT WM_DESTROYLATER = WM_APP + 1;  // to the parking window: WParam is the window

// A press that a native control handles with a loop of its own, innermost first.
struct TPress {
    HWND Window;
    UINT UpMsg;
    bool Taken = false;  // the loop took the release out of the queue
    MSG Up{};
    TPress* Outer = nullptr;
};

thread_local TPress* CurrentPress = nullptr;

LRESULT CALLBACK PressHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        for (TPress* press = CurrentPress; press; press = press->Outer) {
            if (press->Window == msg->hwnd && press->UpMsg == msg->message) {
                if (!press->Taken) {
                    press->Taken = true;
                    press->Up = *msg;
                }
                break;
            }
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool IsMouseInput(UINT msg) {
    return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}

bool IsKeyInput(UINT msg) {
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

// Messages sent while the system paints a window or moves the focus between windows.
bool IsPaintOrFocusChange(UINT msg) {
    switch (msg) {
        case WM_PAINT:
        case WM_NCPAINT:
        case WM_ERASEBKGND:
        case WM_PRINTCLIENT:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ACTIVATE:
        case WM_NCACTIVATE:
        case WM_ACTIVATEAPP:
            return true;
        default:
            return false;
    }
}

// The message as the controls see it: the system's own codes and parameters, except that
// keys say only whether they repeat, system keys are keys, and the wheel's position is in
// client coordinates like every other mouse message.
TMessage Translate(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    switch (msg) {
        case WM_SYSKEYDOWN:
        case WM_KEYDOWN:
            m.Msg = WM_KEYDOWN;
            m.LParam = (lParam & (LPARAM{1} << 30)) ? 1 : 0;
            break;
        case WM_SYSKEYUP:
        case WM_KEYUP:
            m.Msg = WM_KEYUP;
            m.LParam = 0;
            break;
        case WM_MOUSEWHEEL: {
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(window, &p);
            m.LParam = MAKELPARAM(p.x, p.y);
            break;
        }
        default:
            break;
    }
    return m;
}

LRESULT CALLBACK ContainerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL CALLBACK FindVisibleForm(HWND window, LPARAM found) {
    char name[32];
    if (IsWindowVisible(window) && GetClassNameA(window, name, sizeof name) &&
        lstrcmpA(name, ContainerClass()) == 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

bool AnyFormVisible() {
    bool visible = false;
    EnumThreadWindows(GetCurrentThreadId(), FindVisibleForm, reinterpret_cast<LPARAM>(&visible));
    return visible;
}

LRESULT CALLBACK ContainerProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NOTIFY: {
            // A child control's notification goes back to the child's own object, so that it
            // reaches the control whichever window the child was created under.
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (TNativeWindow* child = TNativeWindow::Of(header->hwndFrom)) {
                bool handled = false;
                LRESULT result = 0;
                ReportExceptions([&] {
                    std::optional<TMessageRouter::TScope> scope;
                    if (child->Router()) scope.emplace(child->Router());
                    result = child->Notify(header, handled);
                });
                if (handled) return result;
            }
            break;
        }
        case WM_NOTIFYFORMAT:
            if (lParam == NF_QUERY) return NFR_ANSI;  // strings are the ANSI code page's
            break;
        case WM_CLOSE:
            // Closing hides a form; the control decides when its window goes.
            ShowWindow(window, SW_HIDE);
            if (!AnyFormVisible()) PostQuitMessage(0);
            return 0;
        case WM_DESTROYLATER: {
            HWND doomed = reinterpret_cast<HWND>(wParam);
            if (IsWindow(doomed)) DestroyWindow(doomed);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK SubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
    auto* self = reinterpret_cast<TNativeWindow*>(data);
    if (msg == WM_NCDESTROY) {
        self->Forget();
        return DefSubclassProc(window, msg, wParam, lParam);
    }
    // Nothing raised gets out into the system's dispatch: WndProc's own failures went to the
    // application already; this is for the widget set's (out of memory, say).
    LRESULT result = 0;
    ReportExceptions([&] { result = self->WindowProc(msg, wParam, lParam); });
    return result;
}

void InitControls() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSA container{};
        container.style = CS_DBLCLKS;
        container.lpfnWndProc = ContainerProc;
        container.hInstance = GetModuleHandleA(nullptr);
        container.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        container.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        container.lpszClassName = ContainerClass();
        RegisterClassA(&container);
        return true;
    }();
    (void)done;
}

const char* ContainerClass() {
    return "HostContainer";
}

HWND ParkingWindow() {
    static HWND parking = [] {
        InitControls();
        return CreateWindowExA(0, ContainerClass(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }();
    return parking;
}

HWND HandleOf(const TWindow* window) {
    const auto* native = dynamic_cast<const TNativeWindow*>(window);
    return native ? native->Handle() : nullptr;
}

void CopyText(char* buffer, int capacity, const char* text, size_t length) {
    if (!buffer || capacity <= 0) return;
    length = text ? std::min(length, static_cast<size_t>(capacity - 1)) : 0;
    if (length) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

bool InSight(const RECT& item, const RECT& client, TRect& rect) {
    RECT seen;
    if (!IntersectRect(&seen, &item, &client)) return false;
    rect = {item.left, item.top, item.right - item.left, item.bottom - item.top};
    return true;
}

TNativeWindow* TNativeWindow::Of(HWND handle) {
    return handle ? static_cast<TNativeWindow*>(GetPropA(handle, kWindowProperty)) : nullptr;
}

TNativeWindow::~TNativeWindow() {
    // The window may outlive its object (it goes through the message loop): it must not call
    // into freed memory meanwhile.
    if (FHandle) {
        RemoveWindowSubclass(FHandle, SubclassProc, kSubclassId);
        RemovePropA(FHandle, kWindowProperty);
    }
}

void TNativeWindow::Adopt(HWND handle) {
    FHandle = handle;
    if (!handle) return;
    SetPropA(handle, kWindowProperty, this);
    SetWindowSubclass(handle, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void TNativeWindow::Forget() {
    RemoveWindowSubclass(FHandle, SubclassProc, kSubclassId);
    RemovePropA(FHandle, kWindowProperty);
    FHandle = nullptr;
    FToolTip = nullptr;
    FHaveTip = false;
}

void TNativeWindow::ShowHint(const String& hint) {
    if (!FHandle || (!FToolTip && hint.empty())) return;
    if (!FToolTip)
        FToolTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    if (!FToolTip) return;
    // The whole window is the tool; the tip watches its mouse messages itself.
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V1_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = FHandle;
    tool.uId = reinterpret_cast<UINT_PTR>(FHandle);
    tool.lpszText = const_cast<char*>(hint.c_str());
    if (hint.empty()) {
        SendMessageA(FToolTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        FHaveTip = false;
    } else if (!FHaveTip) {
        FHaveTip = SendMessageA(FToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        SendMessageA(FToolTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

LRESULT TNativeWindow::Notify(NMHDR*, bool& handled) {
    handled = false;
    return 0;
}

LRESULT TNativeWindow::CallOriginal(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!FHandle) return 0;
    if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        // Screen->Cursor, while it is set, over the window's own.
        bool overridden = false;
        HCURSOR cursor = ScreenCursorHandle(overridden);
        if (overridden) {
            ::SetCursor(cursor);
            return TRUE;
        }
    }
    if (!FTracksPress || (msg != WM_LBUTTONDOWN && msg != WM_RBUTTONDOWN))
        return DefSubclassProc(FHandle, msg, wParam, lParam);
    // The native press handling may take the release out of the queue: watch for it.
    TPress press{FHandle, static_cast<UINT>(msg == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP)};
    press.Outer = std::exchange(CurrentPress, &press);
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, PressHook, nullptr, GetCurrentThreadId());
    const LRESULT result = DefSubclassProc(FHandle, msg, wParam, lParam);
    if (hook) UnhookWindowsHookEx(hook);
    CurrentPress = press.Outer;
    if (press.Taken) {
        FTakenRelease = press.Up;
        FHaveTakenRelease = true;
    }
    return result;
}

LRESULT TNativeWindow::DetachedProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsMouseInput(msg) || IsKeyInput(msg)) return 0;
    if (msg == WM_PAINT) {
        ValidateRect(FHandle, nullptr);  // a window that goes paints nothing more
        return 0;
    }
    return DefSubclassProc(FHandle, msg, wParam, lParam);
}

void TNativeWindow::PassOnCurrent(TMessage& message) {
    TInFlight* flight = FInFlight;
    if (!flight || flight->Message != &message || flight->Handled) return;
    flight->Handled = true;
    if (!flight->Original) return;
    flight->Result = CallOriginal(flight->Msg, flight->WParam, flight->LParam);
    message.Result = flight->Result;
}

LRESULT TNativeWindow::Deliver(UINT msg, WPARAM wParam, LPARAM lParam, bool original,
                               bool* passedOn) {
    TMessage message = Translate(FHandle, msg, wParam, lParam);
    TInFlight flight{&message, msg, wParam, lParam, original};
    TInFlight* outer = std::exchange(FInFlight, &flight);
    const bool passOn = FRouter->Deliver(message, IsPaintOrFocusChange(msg));
    FInFlight = outer;
    if (passedOn) *passedOn = passOn || flight.Handled;
    if (flight.Handled) return original ? flight.Result : message.Result;
    if (!passOn || !FHandle) {
        if (msg == WM_PAINT && FHandle) ValidateRect(FHandle, nullptr);  // else it comes back
        return message.Result;
    }
    return original ? CallOriginal(msg, wParam, lParam) : message.Result;
}

LRESULT TNativeWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!FRouter || !FRouter->Control()) return DetachedProc(msg, wParam, lParam);
    BeforeMessage();
    // A release that a nested message loop takes while the press is being handled reaches
    // WndProc the ordinary way.
    for (TPress* press = CurrentPress; press; press = press->Outer)
        if (press->Window == FHandle && press->UpMsg == msg) press->Taken = false;

    // Held to the end: a control destroyed meanwhile leaves this object to its router until
    // the outermost message has returned.
    const std::shared_ptr<TMessageRouter> router = FRouter;
    LRESULT result = 0;
    {
        TMessageRouter::TScope scope(router);
        ++FDepth;
        const bool outermostPress =
            FTracksPress && FDepth == 1 && (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN);
        if (outermostPress) FHaveTakenRelease = false;
        result = Deliver(msg, wParam, lParam, true);
        --FDepth;
        if (FDepth == 0 && scope.Alive()) RaisePending();
        if (outermostPress && FHaveTakenRelease && scope.Alive() && FHandle) {
            // The native control selected the node and ran its drag detection, which took
            // the release: the control still gets it, after the selection.
            FHaveTakenRelease = false;
            const MSG up = FTakenRelease;
            ++FDepth;
            bool passedOn = false;
            Deliver(up.message, up.wParam, up.lParam, false, &passedOn);
            --FDepth;
            if (scope.Alive()) Released(up.message, passedOn, up.lParam);
            if (scope.Alive()) RaisePending();
        }
    }
    return result;
}

void TNativeWindow::Released(UINT, bool, LPARAM) {}

void TNativeWindow::DestroyWindowNow(bool later) {
    if (!FHandle) return;
    if (!later) {
        DestroyWindow(FHandle);  // WM_NCDESTROY forgets the handle
        return;
    }
    ShowWindow(FHandle, SW_HIDE);
    PostMessageA(ParkingWindow(), WM_DESTROYLATER, reinterpret_cast<WPARAM>(FHandle), 0);
}

void TNativeWindow::ParentTo(TNativeWindow* parent) {
    if (!FHandle) return;
    HWND target = parent && parent->Handle() ? parent->Handle() : ParkingWindow();
    ShowWindow(FHandle, SW_HIDE);
    ::SetParent(FHandle, target);
}

TRect TNativeWindow::ClientBounds() const {
    if (!FHandle) return {};
    RECT r;
    if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) {
        GetWindowRect(FHandle, &r);
        MapWindowPoints(HWND_DESKTOP, ::GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
    } else {
        // A top-level window's bounds are its client area's, as on the other widget sets:
        // the frame is the system's.
        GetClientRect(FHandle, &r);
        MapWindowPoints(FHandle, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    }
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TNativeWindow::PlaceWindow(const TRect& bounds) {
    if (!FHandle) return;
    RECT r{bounds.Left, bounds.Top, bounds.Left + std::max(bounds.Width, 0),
           bounds.Top + std::max(bounds.Height, 0)};
    const LONG style = GetWindowLongA(FHandle, GWL_STYLE);
    if (!(style & WS_CHILD))
        AdjustWindowRectEx(&r, style, FALSE, GetWindowLongA(FHandle, GWL_EXSTYLE));
    SetWindowPos(FHandle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TNativeWindow::ShowWindowAs(bool visible) {
    if (!FHandle) return;
    const bool child = GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD;
    ShowWindow(FHandle, !visible ? SW_HIDE : child ? SW_SHOWNA : SW_SHOW);
    if (visible && !child) {
        SetForegroundWindow(FHandle);
        UpdateWindow(FHandle);
    }
}

}  // namespace host::widgetset::win32
