#pragma once
// Private to the Win32 widget set: the native window behind every control.
//
// Each control's window is subclassed, so every message of it passes through the control's
// router (and so its WndProc) before the window's own procedure sees it. Windows of our own
// class (forms, and the hidden window that holds controls without a parent) hand the
// notifications of their child controls back to the child's object, wherever it was created.
#include <algorithm>
#include <memory>

// clang-format off
// The library's headers first: the system's define macros of the same names and values as the
// message constants there.
#include "controls/widgetset.h"
#include <windows.h>
#include <commctrl.h>
// clang-format on

namespace host::widgetset::win32 {

// The system's own parameter types here, not the library's of the same names and sizes.
using ::LPARAM;
using ::LRESULT;
using ::WPARAM;

// The hidden window that holds controls without a parent; it also carries deferred work.
HWND ParkingWindow();

// What every native window of the widget set shares, whatever its control class.
class TNativeWindow {
  public:
    TNativeWindow() = default;
    TNativeWindow(const TNativeWindow&) = delete;
    TNativeWindow& operator=(const TNativeWindow&) = delete;
    virtual ~TNativeWindow();

    HWND Handle() const { return FHandle; }
    HWND ToolTip() const { return FToolTip; }  // none until a hint is set
    // The object of a window of this widget set; none for a foreign window.
    static TNativeWindow* Of(HWND handle);
    const std::shared_ptr<TMessageRouter>& Router() const { return FRouter; }

    // A notification the window sent its parent.
    virtual LRESULT Notify(NMHDR* header, bool& handled);

  protected:
    // Makes the window subclassed and known to Of; the window is hidden.
    void Adopt(HWND handle);
    void SetRouter(const std::shared_ptr<TMessageRouter>& router) { FRouter = router; }
    // The window's own procedure, below the subclass.
    LRESULT CallOriginal(UINT msg, WPARAM wParam, LPARAM lParam);
    // A native tree or list runs a drag-detection loop on a button press that takes the
    // button's release out of the queue; such windows hand the release to WndProc afterwards.
    void SetTracksPress(bool tracks) { FTracksPress = tracks; }
    // Calls made on the window's side into the control's handlers once the window has finished
    // with the message that caused them (a click that selected, a key that expanded).
    virtual void RaisePending() {}
    // Called before the window handles any message of the system.
    virtual void BeforeMessage() {}
    // A release that the window's own press handling took from the queue went through WndProc
    // after the press.
    // passedOn: WndProc handed it on; where: its position.
    virtual void Released(UINT msg, bool passedOn, LPARAM where);
    // Calls from this window's own code into the native control raise nothing back.
    bool Quiet() const { return FQuiet > 0; }
    class TQuiet {
      public:
        explicit TQuiet(TNativeWindow* window) : FWindow(window) { ++FWindow->FQuiet; }
        ~TQuiet() { --FWindow->FQuiet; }
        TQuiet(const TQuiet&) = delete;
        TQuiet& operator=(const TQuiet&) = delete;

      private:
        TNativeWindow* FWindow;
    };
    // True while the window handles a message from the system (its own depth, not the
    // router's): calls raised meanwhile wait for RaisePending.
    bool InMessage() const { return FDepth > 0; }

    // The shared members of TWindow.
    void DestroyWindowNow(bool later);
    void ParentTo(TNativeWindow* parent);
    TRect ClientBounds() const;
    void PlaceWindow(const TRect& bounds);
    void ShowWindowAs(bool visible);
    void PassOnCurrent(TMessage& message);
    // The tip the window shows while the pointer rests on it; none for an empty text.
    void ShowHint(const String& hint);

  private:
    friend LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    struct TInFlight {
        TMessage* Message;
        UINT Msg;
        WPARAM WParam;
        LPARAM LParam;
        bool Original;         // the window's procedure is still to see it
        bool Handled = false;  // the inherited WndProc handed it on
        LRESULT Result = 0;
    };
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DetachedProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Through WndProc and, when it hands the message on and original is set, to the window's
    // own procedure.
    LRESULT Deliver(UINT msg, WPARAM wParam, LPARAM lParam, bool original,
                    bool* passedOn = nullptr);
    void Forget();  // the system destroyed the window

    HWND FHandle = nullptr;
    std::shared_ptr<TMessageRouter> FRouter;
    TInFlight* FInFlight = nullptr;
    int FDepth = 0;
    int FQuiet = 0;
    bool FTracksPress = false;
    HWND FToolTip = nullptr;  // owned by the window: it goes with it
    bool FHaveTip = false;
    bool FHaveTakenRelease = false;
    MSG FTakenRelease{};
};

// The members of TWindow that every control class of the widget set shares.
template <class Interface>
class TWindowOf : public Interface, public TNativeWindow {
  public:
    void Destroy(bool later) override { DestroyWindowNow(later); }
    void SetParent(TWindow* parent) override { ParentTo(dynamic_cast<TNativeWindow*>(parent)); }
    bool HasParent() const override {
        return Handle() && ::GetParent(Handle()) && ::GetParent(Handle()) != ParkingWindow();
    }
    bool IsTopLevel() const override { return false; }
    TRect Bounds() const override { return ClientBounds(); }
    void SetBounds(const TRect& bounds) override { PlaceWindow(bounds); }
    void SetVisible(bool visible) override { ShowWindowAs(visible); }
    bool Enabled() const override { return !Handle() || ::IsWindowEnabled(Handle()); }
    void SetEnabled(bool enabled) override {
        if (Handle()) ::EnableWindow(Handle(), enabled);
    }
    void SetHint(const String& hint) override { ShowHint(hint); }
    void SetCaption(const String& caption) override {
        if (Handle()) ::SetWindowTextA(Handle(), caption.c_str());
    }
    bool Focused() const override { return Handle() && ::GetFocus() == Handle(); }
    void SetFocus() override {
        if (Handle()) ::SetFocus(Handle());
    }
    void Repaint() override {
        if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
    }
    void Route(const std::shared_ptr<TMessageRouter>& router) override { SetRouter(router); }
    void DefaultHandler(TMessage& message) override { PassOnCurrent(message); }
};

// The window class of forms and of the parking window.
const char* ContainerClass();
// Registers the common controls once.
void InitControls();
// The handle behind a widget set window (tests post their input there); null without one.
HWND HandleOf(const TWindow* window);
// The native image list of an image list; null for none.
HIMAGELIST NativeImages(const TImageList* images);
// The cursor Screen->Cursor asks for over the client areas; null while it is crDefault.
HCURSOR ScreenCursorHandle(bool& overridden);
// A native control's callback for a text: as much of text as the buffer holds, terminated.
void CopyText(char* buffer, int capacity, const char* text, size_t length);
// An item's rectangle, when some of it lies inside the client area; false when none does.
bool InSight(const RECT& item, const RECT& client, TRect& rect);

}  // namespace host::widgetset::win32
