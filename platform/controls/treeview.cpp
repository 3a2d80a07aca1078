// The tree view: nodes of our own, shown by the widget set's tree window (widgetset.h).
#include <algorithm>

#include "classes/typinfo.h"
#include "controls/comctrls.h"
#include "controls/forms.h"
#include "controls/graphics.h"
#include "controls/widgetset.h"

namespace host {

namespace {

// Counts the node itself plus its whole subtree by recursion: a leaf gives 1, a node with two leaf
// children gives 3.
int SubtreeSize(const TTreeNode* node) {
    int count = 1;
    for (int i = 0; i < node->Count(); ++i) count += SubtreeSize(node->Item(i));
    return count;
}

}  // namespace

// ---- calls from the widget set ----

namespace widgetset {

// Writes the flag directly: SetExpanded would tell the window to show a state it already has, and
// raise the hook while the window is still busy with the input.
void TTreeViewEvents::UserExpanded(TTreeNode* node, bool expanded) {
    node->FExpanded = expanded;
}

// Raises the hook only; the flag was set by UserExpanded. The scope keeps the window alive until
// this returns, even if the handler destroys the tree.
void TTreeViewEvents::RaiseExpansion(TCustomTreeView* tree, TTreeNode* node, bool expanded) {
    TMessageRouter::TScope scope(tree->Router());
    ReportExceptions([&] { expanded ? tree->Expand(node) : tree->Collapse(node); });
}

// StoreSelected also advances FSelectionChanges, which is how SetSelected learns that the window
// has reported a change.
void TTreeViewEvents::UserSelected(TCustomTreeView* tree, TTreeNode* node) {
    tree->StoreSelected(node);
}

void TTreeViewEvents::RaiseChange(TCustomTreeView* tree) {
    tree->SelectionChanged(true);
}

void TTreeViewEvents::RaiseClick(TCustomTreeView* tree) {
    if (!tree->OnClick) return;
    const TNotifyEvent handler = tree->OnClick;  // the handler may destroy the tree
    TMessageRouter::TScope scope(tree->Router());
    ReportExceptions([&] { handler(tree); });
}

void TTreeViewEvents::CaptionEdited(TTreeNode* node, const String& text) {
    node->SetText(text);
}

void* TTreeViewEvents::NodeData(const TTreeNode* node) {
    return node->FWindowData;
}

void TTreeViewEvents::SetNodeData(TTreeNode* node, void* data) {
    node->FWindowData = data;
}

// Climbs the parent links, so the cost is the node's depth, not the size of root's subtree. A null
// node gives false.
bool TTreeViewEvents::InSubtree(const TTreeNode* node, const TTreeNode* root) {
    for (; node; node = node->Parent())
        if (node == root) return true;
    return false;
}

}  // namespace widgetset

// ---- nodes ----

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent, String text)
    : FText(std::move(text)), FOwner(owner), FParent(parent) {}

// The vector that owns this node; FIndex is the node's position in it.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
    return FParent ? FParent->FChildren : FOwner->FRoots;
}

// During an update lock LiveWindow gives null, so only the store changes; Thaw makes the window
// read the nodes afresh.
void TTreeNode::SetText(const String& text) {
    if (text == FText) return;
    FText = text;
    if (widgetset::TTreeWindow* window = FOwner->LiveWindow())
        window->NodeChanged(this, widgetset::TTreeWindow::TNodePart::Text);
}

void TTreeNode::SetImageIndex(int index) {
    if (index == FImageIndex) return;
    FImageIndex = static_cast<int16_t>(index);
    if (widgetset::TTreeWindow* window = FOwner->LiveWindow())
        window->NodeChanged(this, widgetset::TTreeWindow::TNodePart::Images);
}

void TTreeNode::SetSelectedIndex(int index) {
    if (index == FSelectedIndex) return;
    FSelectedIndex = static_cast<int16_t>(index);
    if (widgetset::TTreeWindow* window = FOwner->LiveWindow())
        window->NodeChanged(this, widgetset::TTreeWindow::TNodePart::Images);
}

// A top-level node gives 0, its child 1, its grandchild 2.
int TTreeNode::Level() const {
    int level = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent) ++level;
    return level;
}

TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("Tree node index out of bounds (" + std::to_string(index) + ")");
    return FChildren[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNode::getFirstChild() const {
    return FChildren.empty() ? nullptr : FChildren.front().get();
}

TTreeNode* TTreeNode::GetNextChild(TTreeNode* child) const {
    if (!child || child->FParent != this) return nullptr;
    return child->getNextSibling();
}

// Needs no search, but relies on FIndex matching the node's position, which AddChild and
// RemoveRange maintain. For the last of three siblings next is 3, which is not below the size, so
// the result is null.
TTreeNode* TTreeNode::getNextSibling() const {
    const auto& siblings = Siblings();
    size_t next = static_cast<size_t>(FIndex) + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TTreeNode* TTreeNode::GetLastChild() const {
    return FChildren.empty() ? nullptr : FChildren.back().get();
}

// A call that changes nothing stops here, so the hook is raised only for real changes.
void TTreeNode::SetExpanded(bool expanded) {
    if (expanded == FExpanded) return;
    if (expanded && FChildren.empty()) return;  // nothing to show
    FOwner->FOwner->ApplyExpanded(this, expanded);
}

// The node's own hook runs before those of its children. A node that is already expanded raises
// nothing, but with recurse its children are still walked.
void TTreeNode::Expand(bool recurse) {
    TCustomTreeView* tree = TreeView();
    TTreeNodes* nodes = FOwner;
    TMessageRouter::TScope scope(tree->Router());
    uint64_t stamp = nodes->DeletionStamp();
    SetExpanded(true);
    // The hooks may delete nodes or the whole tree: stop walking once anything went.
    for (size_t i = 0; recurse; ++i) {
        // The order of the tests matters: nodes may be read only while the tree lives, and
        // FChildren only if no deletion could have freed this node. The size is read again on each
        // pass because a hook may add children, which leaves the stamp alone.
        if (!scope.Alive() || nodes->DeletionStamp() != stamp || i >= FChildren.size()) return;
        FChildren[i]->Expand(true);
    }
}

// Goes parent first, like Expand; with recurse the nodes below are closed too, so expanding this
// one again shows its children collapsed.
void TTreeNode::Collapse(bool recurse) {
    TCustomTreeView* tree = TreeView();
    TTreeNodes* nodes = FOwner;
    TMessageRouter::TScope scope(tree->Router());
    uint64_t stamp = nodes->DeletionStamp();
    SetExpanded(false);
    // The hooks may delete nodes or the whole tree: stop walking once anything went.
    for (size_t i = 0; recurse; ++i) {
        if (!scope.Alive() || nodes->DeletionStamp() != stamp || i >= FChildren.size()) return;
        FChildren[i]->Collapse(true);
    }
}

bool TTreeNode::Selected() const {
    return FOwner->FOwner->FSelected == this;
}

// Deselecting a node that is not the selected one does nothing, so another node's selection
// survives.
void TTreeNode::SetSelected(bool selected) {
    TCustomTreeView* tree = TreeView();
    if (selected)
        tree->SetSelected(this);
    else if (Selected())
        tree->SetSelected(nullptr);
}

// The node is freed before this returns, so the caller must not use it afterwards.
void TTreeNode::Delete() {
    FOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
    // RemoveRange needs at least one node: a count of 0 would announce the range 0 to -1 to the
    // window.
    if (!FChildren.empty()) FOwner->RemoveRange(this, 0, Count());
}

TCustomTreeView* TTreeNode::TreeView() const {
    return FOwner->FOwner;
}

// ---- node collection ----

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}
TTreeNodes::~TTreeNodes() = default;

widgetset::TTreeWindow* TTreeNodes::Window() const {
    return FOwner ? FOwner->FTreeWindow : nullptr;
}

widgetset::TTreeWindow* TTreeNodes::LiveWindow() const {
    widgetset::TTreeWindow* window = Window();
    return window && window->Live() ? window : nullptr;
}

// Uses Window, not LiveWindow, because a frozen window is not live and would never be thawed. Only
// the outermost pair reaches it: two nested locks give one Freeze and one Thaw.
void TTreeNodes::BeginUpdate() {
    if (++FUpdateCount == 1)
        if (widgetset::TTreeWindow* window = Window()) window->Freeze();
}

void TTreeNodes::EndUpdate() {
    if (FUpdateCount == 0) return;  // unbalanced: ignored
    if (--FUpdateCount == 0)
        if (widgetset::TTreeWindow* window = Window()) window->Thaw();
}

void TTreeNodes::Clear() {
    if (FRoots.empty()) return;
    // Noted now, because StoreSelected below clears the selection before the handler is due.
    bool hadSelection = FOwner->FSelected != nullptr;
    widgetset::TTreeWindow* window = LiveWindow();
    if (window) window->BeginClear();
    FOwner->StoreSelected(nullptr);
    // The nodes leave the store but stay allocated until EndClear, so the window can finish with
    // them while the tree already reads as empty.
    auto doomed = std::move(FRoots);
    FRoots.clear();
    FCount = 0;
    ++FDeletionStamp;
    if (window) window->EndClear();
    doomed.clear();
    // Comes last, when store and window agree again: the handler may change or destroy the tree,
    // and nothing here is touched afterwards.
    if (hadSelection) FOwner->SelectionChanged(false);
}

// Appends at the end of Sibling's list, not next to Sibling. A null Sibling adds a top-level node.
TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const String& S) {
    return AddChild(Sibling ? Sibling->FParent : nullptr, S);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const String& S) {
    if (Parent && Parent->FOwner != this) throw Exception("The node belongs to another tree");
    auto& list = Parent ? Parent->FChildren : FRoots;
    // The new node goes to the end: with three nodes in the list its row is 3, and no sibling
    // needs a new index.
    int row = static_cast<int>(list.size());
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, Parent, S));
    node->FIndex = row;
    widgetset::TTreeWindow* window = LiveWindow();
    if (window) window->BeginInsert(Parent, row, row);
    list.push_back(std::move(node));
    ++FCount;
    if (window) window->EndInsert();
    // The pointer stays valid when the vector grows later, since only the owning pointers move,
    // not the nodes.
    return list.back().get();
}

void TTreeNodes::Delete(TTreeNode* Node) {
    // A null node or one of another tree is ignored here, whereas AddChild throws for a foreign
    // parent.
    if (!Node || Node->FOwner != this) return;
    RemoveRange(Node->FParent, Node->FIndex, 1);
}

// The range must lie inside the list and hold at least one node. With First 1 and Count 2 in a
// list of five, last is 2, slots 1 and 2 are erased, and the nodes at 3 and 4 become 1 and 2.
void TTreeNodes::RemoveRange(TTreeNode* Parent, int First, int Count) {
    auto& list = Parent ? Parent->FChildren : FRoots;
    int last = First + Count - 1;
    bool selectionGone = false;
    // The selected node may lie deep below a removed one, so whole subtrees are tested.
    for (int i = First; i <= last && FOwner->FSelected; ++i)
        selectionGone |= widgetset::TTreeViewEvents::InSubtree(FOwner->FSelected,
                                                               list[static_cast<size_t>(i)].get());

    widgetset::TTreeWindow* window = LiveWindow();
    if (window) window->BeginRemove(Parent, First, last, selectionGone);
    if (selectionGone) FOwner->StoreSelected(nullptr);
    // The nodes stay allocated until the view has seen the removal.
    std::vector<std::unique_ptr<TTreeNode>> doomed;
    for (int i = First; i <= last; ++i) {
        // FCount covers all levels, so the whole subtree is subtracted. This must precede the
        // move, which leaves the slot null.
        FCount -= SubtreeSize(list[static_cast<size_t>(i)].get());
        doomed.push_back(std::move(list[static_cast<size_t>(i)]));
    }
    list.erase(list.begin() + First, list.begin() + last + 1);
    for (size_t i = static_cast<size_t>(First); i < list.size(); ++i)
        list[i]->FIndex = static_cast<int32_t>(i);
    ++FDeletionStamp;
    // A parent that loses its last child must not stay marked expanded: SetExpanded(true) would
    // then return early once it has children again. The flag is set directly, so OnCollapsed is
    // not raised.
    bool collapseParent = Parent && list.empty() && Parent->FExpanded;
    if (collapseParent) Parent->FExpanded = false;
    if (window) {
        window->EndRemove();
        if (collapseParent) window->SetExpanded(Parent, false);
    }
    doomed.clear();
    // Raised once the nodes are freed and the indexes are right; the handler may destroy the tree,
    // so nothing may follow.
    if (selectionGone) FOwner->SelectionChanged(false);
}

int TTreeNodes::Count() const {
    return FCount;
}

TTreeNode* TTreeNodes::TopLevel(int index) const {
    if (index < 0 || index >= TopLevelCount())
        throw Exception("Tree node index out of bounds (" + std::to_string(index) + ")");
    return FRoots[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNodes::GetFirstNode() const {
    return FRoots.empty() ? nullptr : FRoots.front().get();
}

// ---- tree view ----

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TTreeNodes>(this)) {
    std::unique_ptr<widgetset::TTreeWindow> window = widgetset::CreateTreeView(this);
    // Taken before the move below, which leaves the local pointer null. FTreeWindow does not own
    // the window.
    FTreeWindow = window.get();
    AttachWindow(std::move(window));
    SetHideSelection(true);
    StartRouting();
}

TCustomTreeView::~TCustomTreeView() {
    // Set first, so that SelectionChanged raises nothing during the teardown.
    SetComponentStateItem(csDestroying, true);
    StopRouting();
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = nullptr;
    // The window (perhaps kept alive a little longer) must hold nothing of the nodes.
    if (FTreeWindow) FTreeWindow->Detach();
    // Cleared before the nodes are freed, so it never points at a dead one.
    FSelected = nullptr;
    FItems.reset();
    FTreeWindow = nullptr;
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
    if (node && node->FOwner != FItems.get()) throw Exception("The node belongs to another tree");
    if (node == FSelected) return;
    // Without a live window nobody would report the change back, so it is stored and raised here.
    // Thaw later shows the stored selection.
    if (!Live()) {
        StoreSelected(node);
        SelectionChanged(false);
        return;
    }
    TMessageRouter::TScope scope(Router());
    // Kept in locals for the comparison after Select; items may be read again only once Alive has
    // confirmed that the tree still exists.
    TTreeNodes* items = FItems.get();
    const uint64_t stamp = items->DeletionStamp();
    const uint64_t changes = FSelectionChanges;
    FTreeWindow->Select(node);  // the window reports the change: FSelected, OnChange
    // Handlers ran meanwhile (they may have deleted the node or selected another one): the
    // selection they left stands.
    if (!scope.Alive() || FSelectionChanges != changes || items->DeletionStamp() != stamp) return;
    // Reached when the window reported no change at all; the requested node is then stored by
    // hand.
    if (FSelected != node) {
        StoreSelected(node);
        SelectionChanged(false);
    }
}

void TCustomTreeView::StoreSelected(TTreeNode* node) {
    FSelected = node;
    // Advances even if the same node is stored again, so a report is noticed whatever it holds.
    ++FSelectionChanges;
}

void TCustomTreeView::SelectionChanged(bool fromWindow) {
    if (!OnChange || ComponentState().Contains(csDestroying)) return;
    // Called through a copy: the handler may reassign the event or destroy the control, and
    // either would free the handler while it runs.
    const TTVChangedEvent handler = OnChange;
    // For a change made by code, an exception from the handler reaches that caller; for one
    // reported by the window, it goes to the application.
    if (!fromWindow) {
        handler(this, FSelected);
        return;
    }
    TMessageRouter::TScope scope(Router());
    ReportExceptions([&] { handler(this, FSelected); });
}

// Flag and window are brought up to date before the hook runs, and nothing follows it, since its
// handler may delete the node or the tree. The hook is raised during an update lock too.
void TCustomTreeView::ApplyExpanded(TTreeNode* node, bool expanded) {
    node->FExpanded = expanded;
    if (Live()) FTreeWindow->SetExpanded(node, expanded);
    if (expanded)
        Expand(node);
    else
        Collapse(node);
}

// The hooks call their handlers through copies, for the reason SelectionChanged gives.
void TCustomTreeView::Expand(TTreeNode* Node) {
    if (!OnExpanded) return;
    const TTVExpandedEvent handler = OnExpanded;
    handler(this, Node);
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
    if (!OnCollapsed) return;
    const TTVExpandedEvent handler = OnCollapsed;
    handler(this, Node);
}

void TCustomTreeView::SetImages(TImageList* images) {
    if (images == FImages) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = images;
    // Asks to be told when the image list is freed; Notification then drops the pointer.
    if (FImages) FImages->FreeNotification(this);
    if (FTreeWindow) FTreeWindow->ImagesChanged();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent && AComponent == FImages) {
        // Cleared before the window is told, so the tree no longer refers to the departing list
        // when the window updates.
        FImages = nullptr;
        if (FTreeWindow) FTreeWindow->ImagesChanged();
    }
    TWinControl::Notification(AComponent, Operation);
}

// The outputs are set in every case: all zero for a null or foreign node, during an update lock,
// or when the row is out of sight.
bool TCustomTreeView::NodeRect(TTreeNode* node, int& x, int& y, int& width, int& height) const {
    widgetset::TRect rect;
    const bool shown =
        node && node->FOwner == FItems.get() && Live() && FTreeWindow->NodeRect(node, rect);
    x = shown ? rect.Left : 0;
    y = shown ? rect.Top : 0;
    width = shown ? rect.Width : 0;
    height = shown ? rect.Height : 0;
    return shown;
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) const {
    return Live() ? FTreeWindow->NodeAt(X, Y) : nullptr;
}

bool TCustomTreeView::Live() const {
    return FTreeWindow && FTreeWindow->Live();
}

bool TCustomTreeView::ShowButtons() const {
    return FShowButtons;
}

void TCustomTreeView::SetShowButtons(bool v) {
    FShowButtons = v;
    if (FTreeWindow) FTreeWindow->SetShowButtons(v);
}

void TCustomTreeView::SetReadOnly(bool v) {
    FReadOnly = v;
    if (FTreeWindow) FTreeWindow->SetReadOnly(v);
}

// Read from the window, with no copy in the tree, so it is false without one; ShowButtons and
// HideSelection answer from their own fields.
bool TCustomTreeView::ShowRoot() const {
    return FTreeWindow && FTreeWindow->ShowRoot();
}
void TCustomTreeView::SetShowRoot(bool v) {
    if (FTreeWindow) FTreeWindow->SetShowRoot(v);
}

bool TCustomTreeView::HideSelection() const {
    return FHideSelection;
}

void TCustomTreeView::SetHideSelection(bool v) {
    FHideSelection = v;
    if (FTreeWindow) FTreeWindow->SetHideSelection(v);
}

const TClassInfo& TCustomTreeView::ClassType() const {
    return StaticClassType();
}
// The record is built on the first call, so the parent's record exists by then, whatever order the
// program's statics are initialised in.
const TClassInfo& TCustomTreeView::StaticClassType() {
    static const TClassInfo info{.ClassName = "TCustomTreeView",
                                 .UnitName = "ComCtrls",
                                 .Parent = &TWinControl::StaticClassType(),
                                 .Create = nullptr};
    return info;
}

TTreeView::TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}

const TClassInfo& TTreeView::ClassType() const {
    return StaticClassType();
}
const TClassInfo& TTreeView::StaticClassType() {
    // Unlike its base class this one has a Create function, so a tree view can be made from its
    // class record alone.
    static const TClassInfo info{
        .ClassName = "TTreeView",
        .UnitName = "ComCtrls",
        .Parent = &TCustomTreeView::StaticClassType(),
        .Create = [](TComponent* owner) -> TComponent* { return new TTreeView(owner); }};
    return info;
}

}  // namespace host
