#pragma once
// Controls: each owns one native window of the widget set. Windowed controls route every
// message of their window (and of its client area) through the virtual WndProc as a TMessage;
// the inherited WndProc hands the message back to the window's own handling. A WndProc that
// does not call the inherited one swallows the message. An exception leaving WndProc is caught
// at that boundary and given to Application->HandleException, and the message is then not
// handed on.
//
// A control destroyed while one of its messages is being delivered (a handler freeing it)
// hides its window at once and leaves its destruction to the message loop, after the delivery.
#include <memory>
#include <vector>

#include "classes/classes.h"
#include "controls/messages.h"

namespace host {

class TWinControl;
class TMessageRouter;  // private to the library
namespace widgetset {
class TWindow;  // private to the library
class TControlEvents;
}  // namespace widgetset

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
    // Paints the control afresh soon (with the next pass of the message loop).
    void Invalidate();

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    // The native window, for the widget set; none for a control without a window of its own.
    widgetset::TWindow* Window() const { return FWindow.get(); }

    // Every message of the control. A control without a window of its own handles none.
    virtual void WndProc(TMessage& Message);
    // Sends a message straight to the control: it passes through WndProc as one from the window
    // would (a handler may destroy the control meanwhile) and its result is returned. No
    // window's message stands behind it, so the inherited WndProc has nothing to hand on; an
    // exception reaches the caller.
    LRESULT Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam);

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  protected:
    void AttachWindow(std::unique_ptr<widgetset::TWindow> window);
    // Gives up ownership of the window (the caller destroys it); the control has none after.
    std::unique_ptr<widgetset::TWindow> ReleaseWindow();
    ~TControl() override;

  private:
    friend class TWinControl;
    friend class widgetset::TControlEvents;
    void PlaceWindow(widgetset::TWindow* parent);
    // Leaves the parent control's list of children; the control has no parent after.
    void LeaveParent();

    std::unique_ptr<widgetset::TWindow> FWindow;
    TWinControl* FParent = nullptr;
    String FHint;
    bool FVisible = true;  // a child shows with its parent; a form shows on Show
};

class TWinControl : public TControl {
  public:
    explicit TWinControl(TComponent* AOwner);

    bool Focused() const;
    void SetFocus();

    // Every message of the control; the inherited body hands it back to the window.
    void WndProc(TMessage& Message) override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(index); }

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  protected:
    // Routes the messages of the window through WndProc.
    void StartRouting();
    const std::shared_ptr<TMessageRouter>& Router() const { return FRouter; }
    // Stops delivering messages to this control (called first by destructors of subclasses, so
    // that none reaches a half-destroyed control).
    void StopRouting();
    ~TWinControl() override;

  private:
    friend class TControl;
    std::shared_ptr<TMessageRouter> FRouter;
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
