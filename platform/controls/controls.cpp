/*
 * Carries window messages to controls and ties each control, forms included, to a widget-set
 * window for as long as it lives. TMessageRouter::Deliver runs the control's WndProc, which in
 * TWinControl ends at the window's DefaultHandler; Perform sends a message from code down the same
 * path. Both hold a TScope that counts the nesting, and a destructor asks the router whether its
 * window can go now or has to wait for the outermost call to return. A parent link has two ends,
 * FParent in the child and FControls in the parent, which change together.
 */
#include "controls/controls.h"

#include <algorithm>
#include <utility>

#include "classes/typinfo.h"
#include "controls/forms.h"
#include "controls/widgetset.h"

namespace host {

// ---- router ----

TMessageRouter::~TMessageRouter() = default;

bool TMessageRouter::Deliver(TMessage& message, bool midway) {
    TDelivery delivery{&message};
    bool failed = false;
    TScope scope(shared_from_this());
    {
        // The record of the message lives on this frame only: on every way out the outer
        // delivery is current again. The scope keeps the router alive meanwhile.
        TDelivery* outer = std::exchange(FCurrent, &delivery);
        // The flag adds 1 or 0 and TRestore takes the same amount off, so a plain message nested
        // in a paint message leaves the count at 1.
        FPaintOrFocus += midway;
        struct TRestore {
            TMessageRouter* Router;
            TDelivery* Outer;
            bool Midway;
            ~TRestore() {
                FPaintOrFocus -= Midway;
                Router->FCurrent = Outer;
            }
        } restore{this, outer, midway};
        // A handler's exception must not unwind into the window system's dispatch. It is reported
        // here, and the failure also cancels a PassOn the handler made before it threw.
        try {
            FControl->WndProc(message);
        } catch (const std::exception& e) {
            failed = true;
            Application->HandleException(e);
        } catch (...) {
            failed = true;
            Application->HandleException(Exception("Unknown exception"));
        }
    }
    if (!scope.Alive() || failed) return false;
    return delivery.PassOn;
}

// Takes ownership of the window. At depth 0 it is destroyed at once, otherwise by the TScope that
// brings the depth back to 0.
void TMessageRouter::DestroyWindowWhenIdle(std::unique_ptr<widgetset::TWindow> window) {
    FPendingDestroy = std::move(window);
    if (FDepth == 0 && FPendingDestroy) std::exchange(FPendingDestroy, nullptr)->Destroy(true);
}

// Messages are matched by address, so a handler can mark only the innermost delivery: a copy, an
// outer message or one sent through Perform is ignored.
void TMessageRouter::PassOn(const TMessage& message) {
    if (FCurrent && FCurrent->Message == &message) FCurrent->PassOn = true;
}

int TMessageRouter::FDeliveries = 0;
int TMessageRouter::FPaintOrFocus = 0;

TMessageRouter::TScope::TScope(std::shared_ptr<TMessageRouter> router)
    : FRouter(std::move(router)) {
    ++FDeliveries;
    if (FRouter) ++FRouter->FDepth;
}

// With a Perform inside a delivery the depth is 2; a control destroyed there keeps its window
// through the inner scope's end (1) and loses it at the outer one's (0). The field is emptied
// before Destroy runs, so a nested call finds nothing to destroy twice.
TMessageRouter::TScope::~TScope() {
    --FDeliveries;
    if (!FRouter) return;
    if (--FRouter->FDepth == 0 && FRouter->FPendingDestroy)
        std::exchange(FRouter->FPendingDestroy, nullptr)->Destroy(true);
}

namespace widgetset {

void TControlEvents::LeaveParent(TControl* control) {
    control->LeaveParent();
}

}  // namespace widgetset

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    SetComponentStateItem(csDestroying, true);
    if (FParent) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        FParent = nullptr;
    }
    // The window system may be inside this control's window right now (painting it, or
    // delivering to one of its children): the window then goes once it has returned from
    // there.
    if (FWindow) std::exchange(FWindow, nullptr)->Destroy(TMessageRouter::Delivering());
}

void TControl::WndProc(TMessage&) {}

// Unlike Deliver it lets exceptions reach the caller. The result is read from the local message,
// not from the control, which the handler may have destroyed.
LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    TMessage message;
    message.Msg = Msg;
    message.WParam = WParam;
    message.LParam = LParam;
    // Held as around a message from the window: a control its handler destroys keeps its
    // window until the call has returned.
    auto* windowed = dynamic_cast<TWinControl*>(this);
    TMessageRouter::TScope scope(windowed ? windowed->FRouter : nullptr);
    WndProc(message);
    return message.Result;
}

void TControl::AttachWindow(std::unique_ptr<widgetset::TWindow> window) {
    FWindow = std::move(window);
}

// Leaves FWindow null, so the control's destructor no longer destroys the window.
std::unique_ptr<widgetset::TWindow> TControl::ReleaseWindow() {
    return std::move(FWindow);
}

int TControl::Left() const {
    return FWindow ? FWindow->Bounds().Left : 0;
}
int TControl::Top() const {
    return FWindow ? FWindow->Bounds().Top : 0;
}
int TControl::Width() const {
    return FWindow ? FWindow->Bounds().Width : 0;
}
int TControl::Height() const {
    return FWindow ? FWindow->Bounds().Height : 0;
}

// Without a window the bounds are dropped, not remembered, and the getters go on returning 0. A
// negative size becomes 0.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (FWindow) FWindow->SetBounds({left, top, std::max(0, width), std::max(0, height)});
}
void TControl::SetLeft(int v) {
    SetBounds(v, Top(), Width(), Height());
}
void TControl::SetTop(int v) {
    SetBounds(Left(), v, Width(), Height());
}
void TControl::SetWidth(int v) {
    SetBounds(Left(), Top(), v, Height());
}
void TControl::SetHeight(int v) {
    SetBounds(Left(), Top(), Width(), v);
}

bool TControl::Visible() const {
    return FVisible;
}

// The wish is kept in FVisible even when the window can't show yet; PlaceWindow acts on it once
// there is a parent.
void TControl::SetVisible(bool v) {
    FVisible = v;
    if (!FWindow) return;
    // A control without a parent stays hidden until it is placed somewhere, forms aside.
    if (!v || FWindow->HasParent() || FWindow->IsTopLevel()) FWindow->SetVisible(v);
}

bool TControl::Enabled() const {
    return FWindow ? FWindow->Enabled() : true;
}
void TControl::SetEnabled(bool v) {
    if (FWindow) FWindow->SetEnabled(v);
}

void TControl::Invalidate() {
    if (FWindow) FWindow->Repaint();
}

void TControl::SetHint(const String& v) {
    FHint = v;
    if (FWindow) FWindow->SetHint(v);
}

// The check runs before anything changes, so a refused call leaves the tree as it was. With A
// holding B and B holding C, giving A the parent C walks C, B, A and throws.
void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this) throw Exception("A control cannot be its own parent");
    LeaveParent();
    FParent = parent;
    if (parent) parent->FControls.push_back(this);
    PlaceWindow(parent ? parent->Window() : nullptr);
}

// Undoes the link only; the window stays where it is until PlaceWindow moves it.
void TControl::LeaveParent() {
    if (!FParent) return;
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent = nullptr;
}

void TControl::PlaceWindow(widgetset::TWindow* parent) {
    if (!FWindow) return;
    // A window that changes parent is hidden; a visible control shows again in its new place.
    FWindow->SetParent(parent);
    if (FWindow->HasParent() && FVisible) FWindow->SetVisible(true);
}

const TClassInfo& TControl::ClassType() const {
    return StaticClassType();
}
// Each class has a single record, built on first use after its parent's, and its address serves as
// the identity that InheritsFrom compares.
const TClassInfo& TControl::StaticClassType() {
    static const TClassInfo info{.ClassName = "TControl",
                                 .UnitName = "Controls",
                                 .Parent = &TComponent::StaticClassType(),
                                 .Create = nullptr};
    return info;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    SetComponentStateItem(csDestroying, true);
    // Child controls go with their parent, before its widget.
    while (!FControls.empty()) {
        // Children are deleted whoever owns them. Each takes itself off FControls in ~TControl;
        // the check after the delete pops an entry that is still there, so the loop ends.
        TControl* child = FControls.back();
        delete static_cast<TComponent*>(child);
        if (!FControls.empty() && FControls.back() == child) FControls.pop_back();
    }
    if (!FRouter) return;
    std::shared_ptr<TMessageRouter> router = std::move(FRouter);
    if (router->Busy()) {
        // Destroyed by a handler of one of its own messages: the window system is still inside
        // the window.
        if (std::unique_ptr<widgetset::TWindow> window = ReleaseWindow()) {
            window->SetVisible(false);
            router->DestroyWindowWhenIdle(std::move(window));
        }
    }
    // The local pointer and the scopes still running keep the router alive past this point. When
    // it wasn't busy, the window is still in FWindow and ~TControl destroys it.
    router->Detach();
}

void TWinControl::StopRouting() {
    if (FRouter) FRouter->Detach();
}

bool TWinControl::Focused() const {
    return Window() && Window()->Focused();
}

void TWinControl::SetFocus() {
    if (Window()) Window()->SetFocus();
}

void TWinControl::WndProc(TMessage& Message) {
    if (Window()) Window()->DefaultHandler(Message);
}

// Needs an attached window. A second call reuses the router; it is made shared because Deliver
// calls shared_from_this.
void TWinControl::StartRouting() {
    if (!Window()) return;
    if (!FRouter) FRouter = std::make_shared<TMessageRouter>(this);
    Window()->Route(FRouter);
}

const TClassInfo& TWinControl::ClassType() const {
    return StaticClassType();
}
const TClassInfo& TWinControl::StaticClassType() {
    static const TClassInfo info{.ClassName = "TWinControl",
                                 .UnitName = "Controls",
                                 .Parent = &TControl::StaticClassType(),
                                 .Create = nullptr};
    return info;
}

// ---- TForm ----

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    // The window comes first: SetVisible then hides it as well as clearing the flag, and
    // StartRouting would do nothing without it.
    AttachWindow(widgetset::CreateForm(this));
    SetVisible(false);
    StartRouting();
}

TForm::~TForm() {
    // Routing stops first because the derived form's part is already gone while its components are
    // torn down. Children owned by others are left to ~TWinControl.
    StopRouting();
    // Components placed on the form go before its window.
    DestroyComponents();
}

void TForm::SetCaption(const String& caption) {
    FCaption = caption;
    if (Window()) Window()->SetCaption(caption);
}

void TForm::Show() {
    SetVisible(true);
}
// Closing only hides the form; it stays alive and Show brings it back.
void TForm::Close() {
    SetVisible(false);
}

const TClassInfo& TForm::ClassType() const {
    return StaticClassType();
}
const TClassInfo& TForm::StaticClassType() {
    static const TClassInfo info{
        .ClassName = "TForm",
        .UnitName = "Forms",
        .Parent = &TWinControl::StaticClassType(),
        .Create = [](TComponent* owner) -> TComponent* { return new TForm(owner); }};
    return info;
}

}  // namespace host
