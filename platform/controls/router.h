#pragma once
// The message router of a windowed control (private to the library): an event filter on the
// control's widgets that turns every Qt event into a TMessage for the control's WndProc.
//
// It also tracks how deep the control is in delivering its own events and signals. A control
// destroyed while that depth is above zero leaves its widget (and this router, a child of the
// widget) alive until the outermost delivery has returned, so no frame on the stack reaches
// freed memory; the widget is then deleted through the event loop. A control destroyed while
// any other control delivers (a handler of the tree destroying the form that holds it, in the
// middle of painting that form) leaves its widget to the event loop as well.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "controls/controls.h"
#include "controls/forms.h"

namespace host {

class TMessageRouter : public QObject {
  public:
    TMessageRouter(TWinControl* control, QWidget* owner);

    void Watch(QWidget* widget);
    TWinControl* Control() const { return FControl; }
    bool Busy() const { return FDepth > 0; }
    // Some control, any control, is delivering an event or a signal to its handlers.
    static bool Delivering() { return FDeliveries > 0; }
    // Some control's WndProc is handling a message sent while Qt paints a window or moves
    // the focus between windows: Qt holds on to windows there that handling other events
    // (a deferred deletion among them) could paint again or delete.
    static bool InPaintOrFocusChange() { return FPaintOrFocus > 0; }
    // The control is going: events are no longer delivered to it; input to its widget is
    // swallowed from now on.
    void Detach();
    // Deletes the widget once the outermost delivery has returned.
    void DeleteWidgetWhenIdle(QWidget* widget);
    // Marks the message being delivered as one to hand on to Qt.
    void PassOn(const TMessage& message);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Held around every call from the control's Qt side into its handlers.
    class TScope {
      public:
        explicit TScope(TMessageRouter* router);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;
        // False once the control has been destroyed inside the scope.
        bool Alive() const { return FRouter && FRouter->FControl; }

      private:
        QPointer<TMessageRouter> FRouter;
    };

  private:
    struct TDelivery {
        const TMessage* Message;
        bool PassOn = false;
    };

    bool IsPropagatedCopy(QObject* watched, QEvent* event);

    TWinControl* FControl;
    std::vector<QPointer<QWidget>> FWatched;
    QPointer<QWidget> FPendingDelete;
    TDelivery* FCurrent = nullptr;
    int FDepth = 0;
    static int FDeliveries;  // over all routers
    static int FPaintOrFocus;
    // The last mouse event seen on a child widget, to recognise its propagated copy on the
    // frame.
    int FLastMouseType = 0;
    quint64 FLastMouseTime = 0;
    QPointF FLastMouseGlobal;
};

// Translates a Qt event into a message; coordinates are relative to the client widget.
TMessage TranslateEvent(QObject* watched, QEvent* event, QWidget* client);

// Runs a handler called from Qt's side: what it raises goes to the application, never across
// Qt's event dispatch.
template <class F>
void ReportExceptions(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    } catch (...) {
        Application->HandleException(Exception("Unknown exception"));
    }
}

}  // namespace host
