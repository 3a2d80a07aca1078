#pragma once
// Controls: each owns one Qt widget. Windowed controls route every event of their widget (and
// of a scroll area's viewport) through the virtual WndProc as a TMessage; the inherited WndProc
// hands the event back to Qt's own handling. A WndProc that does not call the inherited one
// swallows the event. An exception leaving WndProc is caught at that boundary and given to
// Application->HandleException, and the event is then not handed to Qt.
//
// A control destroyed while one of its events is being delivered (a handler freeing it) hides
// its widget at once and leaves the deletion to Qt, after the delivery.
#include <QPointer>
#include <QWidget>
#include <vector>

#include "classes/classes.h"
#include "controls/messages.h"

class QEvent;

namespace host {

class TWinControl;
class TMessageRouter;  // private to the library

class TControl : public TComponent {
  public:
    explicit TControl(TComponent* AOwner);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    bool Visible() const;
    void SetVisible(bool v);
    bool Enabled() const;
    void SetEnabled(bool v);
    const String& Hint() const { return FHint; }
    void SetHint(const String& v);

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    QWidget* Widget() const { return FWidget; }

    // Every message of the control. A control without a window of its own handles none.
    virtual void WndProc(TMessage& Message);
    // Sends a message straight to the control: it passes through WndProc as one from Qt would
    // (a handler may destroy the control meanwhile) and its result is returned. No Qt event
    // stands behind it, so the inherited WndProc has nothing to hand on; an exception reaches
    // the caller.
    LRESULT Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam);

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  protected:
    void AttachWidget(QWidget* widget);  // takes ownership of the widget
    // Gives up ownership of the widget (the caller deletes it); the control has none after.
    QWidget* ReleaseWidget();
    ~TControl() override;

  private:
    friend class TWinControl;
    void PlaceWidget(QWidget* parent);

    QPointer<QWidget> FWidget;  // null once Qt has deleted it with a plain parent widget
    TWinControl* FParent = nullptr;
    String FHint;
    bool FVisible = true;  // a child shows with its parent; a form shows on Show
};

class TWinControl : public TControl {
  public:
    explicit TWinControl(TComponent* AOwner);

    // Places the control's widget inside a plain Qt widget (layouts are the caller's).
    void SetParentWidget(QWidget* parent);
    bool Focused() const;
    void SetFocus();

    // Every message of the control; the inherited body hands it back to Qt.
    void WndProc(TMessage& Message) override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(index); }

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  protected:
    // Routes the events of these widgets through WndProc (the widget itself and, for scroll
    // areas, the viewport).
    void RouteEvents(QWidget* widget);
    TMessageRouter* Router() const { return FRouter; }
    // Stops delivering events to this control (called first by destructors of subclasses, so
    // that no event reaches a half-destroyed control).
    void StopRouting();
    ~TWinControl() override;

  private:
    friend class TControl;
    friend class TMessageRouter;
    TMessageRouter* FRouter = nullptr;
    std::vector<TControl*> FControls;  // controls whose parent this is
};

// A top-level window that owns the components placed on it.
class TForm : public TWinControl {
  public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& caption);
    void Show();
    void Close();

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  private:
    String FCaption;
};

}  // namespace host
