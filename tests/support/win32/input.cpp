/*
 * Drives Win32 controls in tests. The Post functions find a control's native window, queue a whole
 * gesture as messages and then pump this thread's queue, so handlers run inside the call.
 * RealClick sends system input instead, which needs the window in front and time to arrive. All
 * must run on the thread that owns the windows, as the pump sees only its own thread's messages.
 */
#include "support/win32/input.h"

#include "controls/win32/window.h"

namespace testsupport::win32input {

namespace {

HWND HandleOf(host::TControl* control) {
    return host::widgetset::win32::HandleOf(control->Window());
}

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

// Messages a posted message causes (a posted message to another window, a repaint) are
// handled too; a timer that keeps firing must not keep the pump going for ever.
void PumpFor(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    // Drains the queue at least once and returns early when nothing is left; the time is only an
    // upper limit. The signed difference stays right when the tick count wraps round to 0.
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    } while (static_cast<int>(end - GetTickCount()) > 0 && GetQueueStatus(QS_ALLINPUT));
}

// The state names the buttons held after the event, so the release passes 0.
void PostButton(HWND window, UINT down, UINT up, WPARAM state, int x, int y) {
    PostMessageA(window, WM_MOUSEMOVE, 0, At(x, y));
    PostMessageA(window, down, state, At(x, y));
    PostMessageA(window, up, 0, At(x, y));
}

}  // namespace

void Pump() {
    PumpFor(50);
}

void PostClick(host::TControl* control, int x, int y, TButton button) {
    HWND window = HandleOf(control);
    if (button == TButton::Left)
        PostButton(window, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, x, y);
    else
        PostButton(window, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, x, y);
    Pump();
}

void PostDoubleClick(host::TControl* control, int x, int y) {
    HWND window = HandleOf(control);
    PostButton(window, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, x, y);
    // Windows reports the second press of a double click as WM_LBUTTONDBLCLK in place of a second
    // button-down.
    PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
    PostMessageA(window, WM_LBUTTONUP, 0, At(x, y));
    Pump();
}

// Everything is queued before pumping, so a drag that runs its own message loop from the press
// still finds the moves and the release.
void PostDrag(host::TControl* control, int x, int y, int dx, int dy) {
    HWND window = HandleOf(control);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    for (int step = 1; step <= 4; ++step)
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, At(x + dx * step / 4, y + dy * step / 4));
    PostMessageA(window, WM_LBUTTONUP, 0, At(x + dx, y + dy));
    Pump();
}

void RealClick(host::TControl* control, int x, int y, TButton button) {
    HWND window = HandleOf(control);
    HWND top = GetAncestor(window, GA_ROOT);
    POINT p{x, y};
    ClientToScreen(window, &p);
    // Above every other program's windows on the display while the pointer is there, and
    // only once the point is really the control's.
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(top);
    SetCursorPos(p.x, p.y);
    for (int wait = 0; wait < 50 && WindowFromPoint(p) != window; ++wait) {
        // Pumping lets the window handle its move to the front and repaint while the display
        // catches up.
        PumpFor(10);
        Sleep(10);
    }
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = button == TButton::Left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN;
    input[1].mi.dwFlags = button == TButton::Left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP;
    // Press and release go in one call, so no other input can come between them.
    SendInput(2, input, sizeof(INPUT));
    // The system's input arrives a little later than a posted message.
    PumpFor(50);
    Sleep(20);
    PumpFor(50);
    // The click may have closed the window.
    if (IsWindow(top)) SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void PostKey(host::TControl* control, uint32_t virtualKey) {
    HWND window = HandleOf(control);
    const UINT scan = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    // The low word is the repeat count, the scan code starts at bit 16, and the release also sets
    // bits 30 and 31. Scan code 0x1C gives 0x001C0001, then 0xC01C0001.
    PostMessageA(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    PostMessageA(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | 0xC0000000u);
    Pump();
}

bool NodeCentre(host::TCustomTreeView* tree, host::TTreeNode* node, int& x, int& y) {
    int left = 0, top = 0, width = 0, height = 0;
    if (!tree->NodeRect(node, left, top, width, height)) return false;
    x = left + width / 2;
    y = top + height / 2;
    return true;
}

// The header is a window of its own inside the list, so the click goes to it, in its own
// coordinates.
bool ClickHeader(host::TListView* list, int column) {
    HWND header = ListView_GetHeader(HandleOf(list));
    RECT r;
    if (!header || !Header_GetItemRect(header, column, &r)) return false;
    PostButton(header, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, (r.left + r.right) / 2,
               (r.top + r.bottom) / 2);
    Pump();
    return true;
}

}  // namespace testsupport::win32input
