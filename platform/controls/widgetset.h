#pragma once
// Private to the library: what a widget set provides to the controls, and the calls it makes
// back into them.
//
// A control's behaviour is shared code: its node or row store, update locks, ownership, the
// virtual WndProc and the re-entry guards around every handler. A widget set owns the native
// windows and their painting. Each windowed control owns one window object of its widget set,
// made by the factory function for its class below; the control tells it of every change (rows
// inserted and removed by parent and range, an item changed, an update lock) and asks it for
// what only the window knows (bounds, hit tests, item rectangles). Input comes back as
// TMessage records through the control's router into WndProc; the inherited WndProc gives the
// message back to the window's default handling. What the user does to a tree or a list
// (expanding a node, choosing a row, clicking a column header) reaches the control through the
// event classes at the end.
//
// A widget set reaches its own objects through TControl::Window() (the window), TBitmap::Picture()
// and TImageList::Images(); it casts them to its own classes, the only ones it ever made.
//
// Exactly one widget set is linked into the library; it defines every function declared here
// without a body.
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/comctrls.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "controls/messages.h"

namespace host {

namespace widgetset {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class TWindow;

}  // namespace widgetset

// ---- message routing (shared code) ----

// The message router of a windowed control. A widget set gives it every message of the
// control's window (Deliver); it calls WndProc and tells the widget set whether the message goes
// on to the window's default handling.
//
// It also tracks how deep the control is in delivering its own messages and notifications. A
// control destroyed while that depth is above zero leaves its window alive until the outermost
// delivery has returned, so no frame on the stack reaches freed memory; the window is then
// destroyed through the message loop. A control destroyed while any other control delivers (a
// handler of the tree destroying the form that holds it, in the middle of painting that form)
// leaves its window to the message loop as well.
class TMessageRouter : public std::enable_shared_from_this<TMessageRouter> {
  public:
    explicit TMessageRouter(TWinControl* control) : FControl(control) {}
    ~TMessageRouter();

    TWinControl* Control() const { return FControl; }
    bool Busy() const { return FDepth > 0; }
    // Some control, any control, is delivering a message or a notification to its handlers.
    static bool Delivering() { return FDeliveries > 0; }
    // Some control's WndProc is handling a message sent while the window system paints a
    // window or moves the focus between windows: it holds on to windows there that handling
    // other messages (a deferred destruction among them) could paint again or destroy.
    static bool InPaintOrFocusChange() { return FPaintOrFocus > 0; }

    // Gives a message of the window to the control's WndProc. midway: the window system is
    // painting or moving the focus (see InPaintOrFocusChange). True when the message goes on
    // to the window's default handling: WndProc called the inherited one, nothing it raised
    // got out (that went to Application->HandleException) and the control is still there.
    bool Deliver(TMessage& message, bool midway);
    // Called by the inherited WndProc: marks the message being delivered as one to hand on.
    // A message sent by Perform is not being delivered and has nowhere to go.
    void PassOn(const TMessage& message);
    // The control is going: messages are no longer delivered to it. A widget set swallows
    // input and paint messages of its window from now on.
    void Detach() { FControl = nullptr; }
    // Destroys the window (through the message loop) once the outermost delivery has returned.
    void DestroyWindowWhenIdle(std::unique_ptr<widgetset::TWindow> window);

    // Held around every call from a widget set into a control's handlers, and around shared
    // code that lets handlers run and goes on afterwards.
    class TScope {
      public:
        explicit TScope(std::shared_ptr<TMessageRouter> router);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;
        // False once the control has been destroyed inside the scope.
        bool Alive() const { return FRouter && FRouter->FControl; }

      private:
        std::shared_ptr<TMessageRouter> FRouter;
    };

  private:
    struct TDelivery {
        const TMessage* Message;
        bool PassOn = false;
    };

    TWinControl* FControl;
    TDelivery* FCurrent = nullptr;
    int FDepth = 0;
    std::unique_ptr<widgetset::TWindow> FPendingDestroy;
    static int FDeliveries;  // over all routers
    static int FPaintOrFocus;
};

// Runs a handler called from a widget set's side: what it raises goes to the application,
// never across the window system's dispatch.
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

namespace widgetset {

// ---- windows ----

// The native window of a control. Deleting this object does not destroy the window (Destroy
// does), so that a window can outlive its control for a while; every member copes with a
// window the window system has destroyed already (a child of a foreign parent that went).
class TWindow {
  public:
    virtual ~TWindow() = default;

    // The control goes. later: some control is delivering a message, so the window system may
    // be inside this window: it is hidden now and destroyed once back in the message loop.
    virtual void Destroy(bool later) = 0;
    // Another control's window as parent, or none. The window is hidden afterwards; the control
    // shows it again.
    virtual void SetParent(TWindow* parent) = 0;
    virtual bool HasParent() const = 0;
    virtual bool IsTopLevel() const = 0;
    // In the parent's client coordinates; all zero without a window.
    virtual TRect Bounds() const = 0;
    virtual void SetBounds(const TRect& bounds) = 0;  // width and height never below 0
    virtual void SetVisible(bool visible) = 0;
    virtual bool Enabled() const = 0;  // true without a window
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetHint(const String& hint) = 0;
    virtual void SetCaption(const String& caption) = 0;  // the title of a top-level window
    virtual bool Focused() const = 0;
    virtual void SetFocus() = 0;
    virtual void Repaint() = 0;  // the whole client area, soon

    // Every message of the window (and of its client area) goes through router from now on.
    virtual void Route(const std::shared_ptr<TMessageRouter>& router) = 0;
    // The inherited WndProc: the message goes on to the window's own handling.
    virtual void DefaultHandler(TMessage& message) = 0;
};

std::unique_ptr<TWindow> CreateForm(TForm* form);

// The tree view's window. Nodes are the library's own; the window reads them through the
// public members of TTreeNode and TTreeNodes and is told of every change while it is Live.
class TTreeWindow : public TWindow {
  public:
    enum class TNodePart { Text, Images };

    // The window shows the nodes: no update lock holds it and the tree has not let it go.
    virtual bool Live() const = 0;
    // The outermost BeginUpdate: the window stops showing nodes and painting.
    virtual void Freeze() = 0;
    // The last EndUpdate: the window shows the nodes afresh, with each node's Expanded flag
    // and the tree's selection, and paints once.
    virtual void Thaw() = 0;

    // Children of parent (the top level when none) from first to last were added; Begin comes
    // before the store changes, End after.
    virtual void BeginInsert(TTreeNode* parent, int first, int last) = 0;
    virtual void EndInsert() = 0;
    // Children of parent from first to last are going with their subtrees. selectionGone: the
    // selected node is among them (the selection goes with them; the window selects no
    // neighbour).
    virtual void BeginRemove(TTreeNode* parent, int first, int last, bool selectionGone) = 0;
    virtual void EndRemove() = 0;
    // Every node goes.
    virtual void BeginClear() = 0;
    virtual void EndClear() = 0;
    virtual void NodeChanged(TTreeNode* node, TNodePart part) = 0;
    // Shows the node expanded or collapsed; raises nothing.
    virtual void SetExpanded(TTreeNode* node, bool expanded) = 0;
    // Selects the node (none: no selection). The window reports the change back through
    // TTreeViewEvents::UserSelected and RaiseChange as it would for a click.
    virtual void Select(TTreeNode* node) = 0;
    virtual void ImagesChanged() = 0;  // the image list or its images; repaints
    // The node's row in client coordinates; false when it is not in sight.
    virtual bool NodeRect(TTreeNode* node, TRect& rect) const = 0;
    virtual TTreeNode* NodeAt(int x, int y) const = 0;  // none off the rows

    virtual void SetReadOnly(bool readOnly) = 0;  // editable captions
    virtual void SetShowButtons(bool show) = 0;
    virtual bool ShowRoot() const = 0;
    virtual void SetShowRoot(bool show) = 0;
    virtual void SetHideSelection(bool hide) = 0;

    // The tree goes: from now on the window holds and reads nothing of the nodes.
    virtual void Detach() = 0;
};

std::unique_ptr<TTreeWindow> CreateTreeView(TCustomTreeView* tree);

// The list view's window, in report style: rows read through TListItems and
// TListViewEvents::CellText.
class TListWindow : public TWindow {
  public:
    enum class TCellPart { Text, Image };

    virtual bool Live() const = 0;
    virtual void Freeze() = 0;
    virtual void Thaw() = 0;
    virtual void BeginInsert(int first, int last) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(int first, int last) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginClear() = 0;
    virtual void EndClear() = 0;
    virtual void CellChanged(int row, int column, TCellPart part) = 0;
    // The rows take this order of their old indexes (order[new row] = old row) between Begin
    // and End; selection and focus follow their rows.
    virtual void BeginReorder(const std::vector<uint32_t>& order) = 0;
    virtual void EndReorder() = 0;
    // One row moves from one index to another (the index it has afterwards).
    virtual void BeginMove(int from, int to) = 0;
    virtual void EndMove() = 0;
    // Columns were added or removed: the window reads them again (captions, widths,
    // alignment).
    virtual void ColumnsChanged() = 0;
    virtual void SetViewStyle(TViewStyle style) = 0;
    virtual int SelectedRow() const = 0;  // -1 for none
    // The header's arrow; column -1 takes it away.
    virtual void SetSortIndicator(int column, bool ascending) = 0;
    virtual void ImagesChanged() = 0;
    virtual bool RowRect(int row, TRect& rect) const = 0;
    virtual int RowAt(int x, int y) const = 0;  // -1 off the rows

    virtual void Detach() = 0;
};

std::unique_ptr<TListWindow> CreateListView(TListView* list);

// ---- pictures ----

// A bitmap's picture.
class TPicture {
  public:
    virtual ~TPicture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
};

std::unique_ptr<TPicture> CreatePicture();  // empty
// Reads a bitmap file (relative names against the current directory). EFOpenError when it
// cannot be opened, EInvalidGraphic when it holds no bitmap.
std::unique_ptr<TPicture> LoadBitmapFile(const String& fileName);

// The images of an image list, all of one size, without masks.
class TImages {
  public:
    virtual ~TImages() = default;
    // A copy of the picture as one more image: a picture of another size keeps its top-left
    // corner, padded with transparent pixels when smaller. The picture is not empty.
    virtual void Add(const TPicture& picture) = 0;
    virtual int Count() const = 0;
    virtual void Clear() = 0;
};

std::unique_ptr<TImages> CreateImages(int width, int height);

// ---- the application ----

bool HaveMessageLoop();     // the widget set is up (it may not be, in a console program)
void DeliverPostedCalls();  // cheap: calls and input already queued, nothing else
void ProcessMessages();     // a whole pass: input, timers, repaints
int RunMessageLoop();       // until the last window closes or QuitMessageLoop
void QuitMessageLoop();
// Screen->Cursor changed: the cursor of all the application's windows (crDefault: each
// window's own again).
void SetScreenCursor(TCursor previous, TCursor cursor);

// ---- calls back into the controls (shared code) ----

class TControlEvents {
  public:
    // The control's window goes into a parent the library does not know (a window of the
    // application's own): the control leaves its parent control.
    static void LeaveParent(TControl* control);
};

class TTreeViewEvents {
  public:
    // The user expanded or collapsed a node: its flag follows at once. The window raises the
    // tree's hook by RaiseExpansion once it is done with the input.
    static void UserExpanded(TTreeNode* node, bool expanded);
    static void RaiseExpansion(TCustomTreeView* tree, TTreeNode* node, bool expanded);
    // The user chose a node (none: the selection went): Selected() follows at once. The
    // window raises OnChange by RaiseChange once it is done with the input, once for a run
    // of changes.
    static void UserSelected(TCustomTreeView* tree, TTreeNode* node);
    static void RaiseChange(TCustomTreeView* tree);
    static void RaiseClick(TCustomTreeView* tree);  // a click on a node
    // The user edited a node's caption.
    static void CaptionEdited(TTreeNode* node, const String& text);
    // A word of the widget set's own in every node (its native item, say); null at first.
    static void* NodeData(const TTreeNode* node);
    static void SetNodeData(TTreeNode* node, void* data);
    // The children of a node (the top-level nodes for none) without a range check.
    static int ChildCount(const TCustomTreeView* tree, const TTreeNode* node) {
        return static_cast<int>(node ? node->FChildren.size() : tree->Items()->FRoots.size());
    }
    static TTreeNode* Child(const TCustomTreeView* tree, const TTreeNode* node, int index) {
        const auto& list = node ? node->FChildren : tree->Items()->FRoots;
        return list[static_cast<size_t>(index)].get();
    }
    static bool InSubtree(const TTreeNode* node, const TTreeNode* root);  // root's or root itself
};

class TListViewEvents {
  public:
    // The text of a cell (column 0 the caption) without a copy; null when the row has none.
    static const char* CellText(const TListItem* item, int column, size_t& length);
    static void ColumnClicked(TListView* list, int column);
};

}  // namespace widgetset

}  // namespace host
