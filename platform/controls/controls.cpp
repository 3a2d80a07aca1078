#include "controls/controls.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "classes/typinfo.h"
#include "controls/forms.h"
#include "controls/router.h"

namespace host {

// ---- message translation ----

namespace {

WPARAM KeyAndButtonState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM state = 0;
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

LPARAM PackPoint(QPoint p) {
    return static_cast<LPARAM>((static_cast<uint32_t>(p.x()) & 0xFFFFu) |
                               ((static_cast<uint32_t>(p.y()) & 0xFFFFu) << 16));
}

QPoint ClientPoint(QObject* watched, QWidget* client, QPointF local, QPointF global) {
    if (!client || watched == client) return local.toPoint();
    return client->mapFromGlobal(global.toPoint());
}

uint32_t ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
    int offset = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button) {
        case Qt::LeftButton:
            return WM_LBUTTONDOWN + offset;
        case Qt::RightButton:
            return WM_RBUTTONDOWN + offset;
        case Qt::MiddleButton:
            return WM_MBUTTONDOWN + offset;
        default:
            return WM_HOSTEVENT;
    }
}

bool IsInputOrPaint(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Paint:
        case QEvent::ContextMenu:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
            return true;
        default:
            return false;
    }
}

bool IsPaintOrFocusChange(QEvent::Type type) {
    switch (type) {
        case QEvent::Paint:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
            return true;
        default:
            return false;
    }
}

// The virtual-key code of a Qt key; 0 for a key without one.
WPARAM VirtualKey(int key, Qt::KeyboardModifiers modifiers) {
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<WPARAM>(key);  // Qt's codes are the characters, as are these
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<WPARAM>(key - Qt::Key_F1);
    const bool keypad = modifiers & Qt::KeypadModifier;
    switch (key) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return keypad ? VK_ADD : VK_OEM_PLUS;
        case Qt::Key_Minus:
            return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
        case Qt::Key_Period:
            return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
        case Qt::Key_Slash:
            return keypad ? VK_DIVIDE : 0;
        case Qt::Key_Comma:
            return VK_OEM_COMMA;
        default:
            return 0;
    }
}

}  // namespace

TMessage TranslateEvent(QObject* watched, QEvent* event, QWidget* client) {
    TMessage m;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            m.Msg = event->type() == QEvent::MouseMove ? WM_MOUSEMOVE
                                                       : ButtonMessage(event->type(), e->button());
            if (m.Msg == WM_HOSTEVENT) {
                m.WParam = static_cast<WPARAM>(event->type());
                break;
            }
            m.WParam = KeyAndButtonState(e->buttons(), e->modifiers());
            m.LParam = PackPoint(ClientPoint(watched, client, e->position(), e->globalPosition()));
            break;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            m.Msg = WM_MOUSEWHEEL;
            auto delta = static_cast<int16_t>(e->angleDelta().y());
            m.WParam = KeyAndButtonState(e->buttons(), e->modifiers()) |
                       (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16);
            m.LParam = PackPoint(ClientPoint(watched, client, e->position(), e->globalPosition()));
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            m.Msg = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            m.WParam = VirtualKey(e->key(), e->modifiers());
            m.LParam = e->isAutoRepeat() ? 1 : 0;
            break;
        }
        case QEvent::FocusIn:
            m.Msg = WM_SETFOCUS;
            break;
        case QEvent::FocusOut:
            m.Msg = WM_KILLFOCUS;
            break;
        case QEvent::Paint:
            m.Msg = WM_PAINT;
            break;
        default:
            m.Msg = WM_HOSTEVENT;
            m.WParam = static_cast<WPARAM>(event->type());
            break;
    }
    return m;
}

// ---- router ----

TMessageRouter::TMessageRouter(TWinControl* control, QWidget* owner)
    : QObject(owner), FControl(control) {}

void TMessageRouter::Watch(QWidget* widget) {
    if (!widget) return;
    for (auto& w : FWatched)
        if (w == widget) return;
    FWatched.emplace_back(widget);
    widget->installEventFilter(this);
}

void TMessageRouter::Detach() {
    FControl = nullptr;
}

void TMessageRouter::DeleteWidgetWhenIdle(QWidget* widget) {
    FPendingDelete = widget;
    if (FDepth == 0 && widget) widget->deleteLater();
}

void TMessageRouter::PassOn(const TMessage& message) {
    if (FCurrent && FCurrent->Message == &message) FCurrent->PassOn = true;
}

bool TMessageRouter::IsPropagatedCopy(QObject* watched, QEvent* event) {
    auto type = event->type();
    bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                 type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
                 type == QEvent::Wheel;
    if (!mouse) return false;
    auto* e = static_cast<QSinglePointEvent*>(event);
    bool onChild = FWatched.size() > 1 && watched != FWatched.front();
    if (onChild) {
        FLastMouseType = type;
        FLastMouseTime = e->timestamp();
        FLastMouseGlobal = e->globalPosition();
        return false;
    }
    // An input event the viewport did not accept comes on to the frame as a copy.
    return FWatched.size() > 1 && FLastMouseType == type && FLastMouseTime == e->timestamp() &&
           FLastMouseGlobal == e->globalPosition();
}

bool TMessageRouter::eventFilter(QObject* watched, QEvent* event) {
    // A dead control's widget only waits for its deletion: no input reaches it.
    if (!FControl) return IsInputOrPaint(event->type());
    if (event->type() == QEvent::DeferredDelete || event->type() == QEvent::Destroy) return false;
    if (IsPropagatedCopy(watched, event)) return false;

    QWidget* client = FWatched.empty() ? nullptr : FWatched.back().data();
    TMessage message = TranslateEvent(watched, event, client);
    TDelivery delivery{&message};
    bool failed = false;
    TScope scope(this);
    {
        // The record of the message lives on this frame only: on every way out the outer
        // delivery is current again.
        TDelivery* outer = std::exchange(FCurrent, &delivery);
        QPointer<TMessageRouter> self(this);
        const bool midway = IsPaintOrFocusChange(event->type());
        FPaintOrFocus += midway;
        auto restore = qScopeGuard([&] {
            FPaintOrFocus -= midway;
            if (self) self->FCurrent = outer;
        });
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
    if (!scope.Alive() || failed) return true;
    return !delivery.PassOn;
}

int TMessageRouter::FDeliveries = 0;
int TMessageRouter::FPaintOrFocus = 0;

TMessageRouter::TScope::TScope(TMessageRouter* router) : FRouter(router) {
    ++FDeliveries;
    if (router) ++router->FDepth;
}

TMessageRouter::TScope::~TScope() {
    --FDeliveries;
    if (!FRouter) return;
    if (--FRouter->FDepth == 0 && FRouter->FPendingDelete) FRouter->FPendingDelete->deleteLater();
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    SetComponentStateItem(csDestroying, true);
    if (FParent) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        FParent = nullptr;
    }
    QWidget* widget = FWidget.data();
    if (!widget) return;
    if (TMessageRouter::Delivering()) {
        // Qt may be inside this widget's window right now (painting it, or delivering to one
        // of its children): the widget goes once Qt has returned from there. It keeps its
        // parent meanwhile (Qt may be mapping it into the window); a parent window destroyed
        // meanwhile waits in the same way.
        widget->hide();
        widget->deleteLater();
    } else {
        delete widget;
    }
}

void TControl::WndProc(TMessage&) {}

LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    TMessage message;
    message.Msg = Msg;
    message.WParam = WParam;
    message.LParam = LParam;
    // Held as around a message from Qt: a control its handler destroys keeps its widget until
    // the call has returned.
    auto* windowed = dynamic_cast<TWinControl*>(this);
    TMessageRouter::TScope scope(windowed ? windowed->FRouter : nullptr);
    WndProc(message);
    return message.Result;
}

void TControl::AttachWidget(QWidget* widget) {
    FWidget = widget;
}

QWidget* TControl::ReleaseWidget() {
    QWidget* widget = FWidget;
    FWidget = nullptr;
    return widget;
}

int TControl::Left() const {
    return FWidget ? FWidget->x() : 0;
}
int TControl::Top() const {
    return FWidget ? FWidget->y() : 0;
}
int TControl::Width() const {
    return FWidget ? FWidget->width() : 0;
}
int TControl::Height() const {
    return FWidget ? FWidget->height() : 0;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (FWidget) FWidget->setGeometry(left, top, std::max(0, width), std::max(0, height));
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

void TControl::SetVisible(bool v) {
    FVisible = v;
    if (!FWidget) return;
    // A control without a parent stays hidden until it is placed somewhere, forms aside.
    if (!v || FWidget->parentWidget() || FWidget->isWindow()) FWidget->setVisible(v);
}

bool TControl::Enabled() const {
    return FWidget ? FWidget->isEnabled() : true;
}
void TControl::SetEnabled(bool v) {
    if (FWidget) FWidget->setEnabled(v);
}

void TControl::SetHint(const String& v) {
    FHint = v;
    if (FWidget) FWidget->setToolTip(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    for (TWinControl* p = parent; p; p = p->Parent())
        if (p == this) throw Exception("A control cannot be its own parent");
    if (FParent) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    FParent = parent;
    if (parent) parent->FControls.push_back(this);
    PlaceWidget(parent ? parent->Widget() : nullptr);
}

void TControl::PlaceWidget(QWidget* parent) {
    if (!FWidget) return;
    // Qt hides a widget that changes parent; a visible control shows again in its new place.
    FWidget->setParent(parent);
    if (parent && FVisible) FWidget->show();
}

const TClassInfo& TControl::ClassType() const {
    return StaticClassType();
}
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
        TControl* child = FControls.back();
        delete static_cast<TComponent*>(child);
        if (!FControls.empty() && FControls.back() == child) FControls.pop_back();
    }
    if (!FRouter) return;
    TMessageRouter* router = FRouter;
    FRouter = nullptr;
    if (router->Busy()) {
        // Destroyed by a handler of one of its own events: Qt is still inside the widget.
        if (QWidget* widget = ReleaseWidget()) {
            widget->hide();
            router->DeleteWidgetWhenIdle(widget);
        }
    }
    router->Detach();
}

void TWinControl::StopRouting() {
    if (FRouter) FRouter->Detach();
}

void TWinControl::SetParentWidget(QWidget* parent) {
    if (FParent) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        FParent = nullptr;
    }
    PlaceWidget(parent);
}

bool TWinControl::Focused() const {
    return Widget() && Widget()->hasFocus();
}

void TWinControl::SetFocus() {
    if (Widget()) Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::WndProc(TMessage& Message) {
    if (FRouter) FRouter->PassOn(Message);
}

void TWinControl::RouteEvents(QWidget* widget) {
    if (!widget || !Widget()) return;
    if (!FRouter) FRouter = new TMessageRouter(this, Widget());
    FRouter->Watch(widget);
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
    AttachWidget(new QWidget(nullptr));
    SetVisible(false);
    RouteEvents(Widget());
}

TForm::~TForm() {
    StopRouting();
    // Components placed on the form go before its window.
    DestroyComponents();
}

void TForm::SetCaption(const String& caption) {
    FCaption = caption;
    if (Widget())
        Widget()->setWindowTitle(
            QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void TForm::Show() {
    SetVisible(true);
}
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
