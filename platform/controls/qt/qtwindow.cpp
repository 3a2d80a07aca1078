/*
 * Turns the Qt events of a control's widgets into TMessages and offers them to the control before
 * Qt handles them. The filter first deals with dead controls, deletion events and mouse events
 * that Qt passes on a second time, then translates what is left and hands it to the router, whose
 * answer decides whether Qt sees the event. The order of Watch calls matters: the first widget is
 * taken as the frame and the last as the client area, whose coordinates mouse messages use. The
 * functions at the end create a form's window and connect controls with plain Qt widgets.
 */
#include "controls/qt/qtwindow.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "controls/qt/qtcontrols.h"

namespace host::qt {

// ---- message translation ----

namespace {

// Takes the buttons still held after the event, so the release of the only pressed button carries
// no button bit. Alt has no bit here.
WPARAM KeyAndButtonState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM state = 0;
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

// Each coordinate keeps its low 16 bits, so a negative one must be sign-extended by the reader:
// (-1, 5) becomes 0x0005FFFF.
LPARAM PackPoint(QPoint p) {
    return static_cast<LPARAM>((static_cast<uint32_t>(p.x()) & 0xFFFFu) |
                               ((static_cast<uint32_t>(p.y()) & 0xFFFFu) << 16));
}

// The local position counts from the watched widget. For another widget than the client, such as
// the frame, the point goes through screen coordinates.
QPoint ClientPoint(QObject* watched, QWidget* client, QPointF local, QPointF global) {
    if (!client || watched == client) return local.toPoint();
    return client->mapFromGlobal(global.toPoint());
}

uint32_t ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
    // Relies on the down, up and double-click codes of a button being consecutive: a right release
    // is 0x0204 + 1, which is WM_RBUTTONUP.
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

// What a dead control's widget must not get. Other events still pass, among them the deferred
// deletion it is waiting for.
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

// Handed to the router beside the message, since activation changes become a plain WM_HOSTEVENT
// and cannot be told apart by Msg.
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
    // Both ranges are contiguous, so F5 gives 0x70 + 4, which is VK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<WPARAM>(key - Qt::Key_F1);
    // Only plus, minus, period and slash depend on this; digits and the asterisk give the same
    // code from either part of the keyboard.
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
            // The main keyboard's slash has no code in messages.h.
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
                // A button other than left, right and middle: WParam holds the event type here,
                // not the key and button state, and no position is given.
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
            // Qt counts 120 for one usual wheel notch. The step through uint16_t keeps the sign
            // out of the higher bits: -120 becomes 0xFF88 and lands as 0xFF880000, leaving the low
            // word to the state bits. Sideways scrolling alone gives 0.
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
            // A key without a code still makes a message, with WParam 0.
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

// ---- event filter ----

void TEventFilter::Watch(QWidget* widget) {
    // Null and repeated widgets are ignored, so a widget is filtered once and keeps its place in
    // the order.
    if (!widget) return;
    for (auto& w : FWatched)
        if (w == widget) return;
    FWatched.emplace_back(widget);
    widget->installEventFilter(this);
}

// True for a mouse or wheel event that the frame receives after a child already had it. Without
// this the control would get one click twice.
bool TEventFilter::IsPropagatedCopy(QObject* watched, QEvent* event) {
    auto type = event->type();
    bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                 type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
                 type == QEvent::Wheel;
    if (!mouse) return false;
    // The common base of mouse and wheel events, which has both the timestamp and the global
    // position.
    auto* e = static_cast<QSinglePointEvent*>(event);
    // With one watched widget there is no child to pass anything on. Otherwise events on a child
    // are remembered, and type, time and place must all match for the frame's event to count as a
    // copy.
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

bool TEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // A dead control's widget only waits for its deletion: no input reaches it.
    if (!FRouter->Control()) return IsInputOrPaint(event->type());
    // The widget's own deletion is Qt's business and makes no message.
    if (event->type() == QEvent::DeferredDelete || event->type() == QEvent::Destroy) return false;
    // False lets Qt go on with the copy; only the second message is left out.
    if (IsPropagatedCopy(watched, event)) return false;

    QWidget* client = FWatched.empty() ? nullptr : FWatched.back().data();
    TMessage message = TranslateEvent(watched, event, client);
    // The sense is reversed: true from Deliver lets Qt handle the event, false makes the filter
    // swallow it.
    return !FRouter->Deliver(message, IsPaintOrFocusChange(event->type()));
}

}  // namespace host::qt

namespace host::widgetset {

// Without a parent the widget is a top-level window.
std::unique_ptr<TWindow> CreateForm(TForm*) {
    return std::make_unique<qt::TQtWindow>(new QWidget(nullptr));
}

}  // namespace host::widgetset

namespace host::qt {

// Null for no control, for one without a window, and for a window that holds no widget.
QWidget* WidgetOf(const TControl* control) {
    auto* holder = control ? dynamic_cast<TWidgetHolder*>(control->Window()) : nullptr;
    return holder ? holder->Widget() : nullptr;
}

void SetParentWidget(TWinControl* control, QWidget* parent) {
    // Comes first, so the control has left its parent even when there is no widget to place and
    // the function returns early.
    widgetset::TControlEvents::LeaveParent(control);
    auto* window = control->Window();
    auto* holder = dynamic_cast<TWidgetHolder*>(window);
    if (!holder || !holder->Widget()) return;
    holder->SetParentWidget(parent);
    // Qt hides a widget when its parent changes, so a visible control is shown again. With a null
    // parent it is left as it is, as it would otherwise come up as a window of its own.
    if (parent && control->Visible()) window->SetVisible(true);
}

}  // namespace host::qt
