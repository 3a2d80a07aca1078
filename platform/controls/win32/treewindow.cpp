// The tree view as the native tree control. Its items carry the nodes themselves and ask for
// their text, images and children when they paint, so the control holds no copy of a caption.
// A node's children get items only once it is opened: the control looks an item up by a walk
// over all of its items (under Wine), so 100,000 items made at once would cost it minutes.
#include <utility>
#include <vector>

#include "controls/win32/window.h"

namespace host::widgetset::win32 {

namespace {

// Each node's word holds its item and, in the lowest bit (items are aligned), whether its
// children have items too.
constexpr uintptr_t kChildrenShown = 1;

uintptr_t DataOf(const TTreeNode* node) {
    return node ? reinterpret_cast<uintptr_t>(TTreeViewEvents::NodeData(node)) : 0;
}

HTREEITEM ItemOf(const TTreeNode* node) {
    return reinterpret_cast<HTREEITEM>(DataOf(node) & ~kChildrenShown);
}

bool ChildrenShown(const TTreeNode* node) {
    return DataOf(node) & kChildrenShown;
}

void SetData(TTreeNode* node, HTREEITEM item, bool childrenShown) {
    TTreeViewEvents::SetNodeData(node,
                                 reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(item) |
                                                         (childrenShown ? kChildrenShown : 0)));
}

class TNativeTree final : public TWindowOf<TTreeWindow> {
  public:
    explicit TNativeTree(TCustomTreeView* tree) : FTree(tree) {
        InitControls();
        Adopt(CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                              WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | TVS_HASBUTTONS |
                                  TVS_HASLINES | TVS_LINESATROOT,
                              0, 0, 100, 100, ParkingWindow(), nullptr, GetModuleHandleA(nullptr),
                              nullptr));
        SetTracksPress(true);
    }

    bool Live() const override { return FLive && FTree; }

    void Freeze() override {
        FLive = false;
        if (!Handle()) return;
        SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
        // What was on top, to scroll back to when no node has gone meanwhile.
        FTopNode = NodeOfItem(TreeView_GetFirstVisible(Handle()));
        if (FTree) FFrozenStamp = FTree->Items()->DeletionStamp();
        // Nodes may go while the lock holds: no item may keep pointing at one.
        DeleteAllItems();
    }

    void Thaw() override {
        FLive = true;
        if (!Handle() || !FTree) return;
        {
            TQuiet quiet(this);
            DeleteAllItems();
            ForgetItems();
            TTreeNodes* nodes = FTree->Items();
            for (int i = 0; i < nodes->TopLevelCount(); ++i)
                InsertNode(nodes->TopLevel(i), TVI_ROOT, TVI_LAST);
            for (int i = 0; i < nodes->TopLevelCount(); ++i)
                if (nodes->TopLevel(i)->Expanded()) ShowOpen(nodes->TopLevel(i));
            if (TTreeNode* selected = FTree->Selected())
                TreeView_SelectItem(Handle(), GiveItem(selected));
            if (FTopNode && nodes->DeletionStamp() == FFrozenStamp && ItemOf(FTopNode))
                TreeView_SelectSetFirstVisible(Handle(), ItemOf(FTopNode));
        }
        FTopNode = nullptr;
        SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    void BeginInsert(TTreeNode* parent, int first, int last) override {
        FInsert = {parent, first, last};
    }

    void EndInsert() override {
        if (!Live() || !Handle()) return;
        const auto [parent, first, last] = FInsert;
        if (parent && !ItemOf(parent)) return;  // below a node not opened yet
        TQuiet quiet(this);
        if (!parent || ChildrenShown(parent)) {
            const int count = parent ? parent->Count() : FTree->Items()->TopLevelCount();
            HTREEITEM parentItem = parent ? ItemOf(parent) : TVI_ROOT;
            // Appended rows go last: the control finds its last item without a search.
            HTREEITEM after = last == count - 1 ? TVI_LAST
                              : first > 0       ? ItemOf(Child(parent, first - 1))
                                                : TVI_FIRST;
            for (int i = first; i <= last; ++i) {
                HTREEITEM item = InsertNode(Child(parent, i), parentItem, after);
                if (after != TVI_LAST && item) after = item;
            }
        }
        if (parent) {
            // A node flagged open before it had children shows open once it has them.
            if (parent->Expanded()) ShowOpen(parent);
            RefreshButton(parent);
        }
    }

    void BeginRemove(TTreeNode* parent, int first, int last, bool selectionGone) override {
        if (!Live() || !Handle()) return;
        TQuiet quiet(this);
        // The selection goes with the nodes: the control must not pick a neighbour.
        if (selectionGone) TreeView_SelectItem(Handle(), nullptr);
        for (int i = first; i <= last; ++i)
            if (HTREEITEM item = ItemOf(Child(parent, i))) TreeView_DeleteItem(Handle(), item);
        FRemovedFrom = parent;
    }

    void EndRemove() override {
        if (Live() && FRemovedFrom) RefreshButton(FRemovedFrom);
        FRemovedFrom = nullptr;
    }

    void BeginClear() override { DeleteAllItems(); }
    void EndClear() override {}

    void NodeChanged(TTreeNode* node, TNodePart part) override {
        HTREEITEM item = ItemOf(node);
        if (!Live() || !item) return;
        // A new text must be measured again; images are only painted.
        part == TNodePart::Text ? AskAgain(item, TVIF_TEXT) : InvalidateItem(item);
    }

    void SetExpanded(TTreeNode* node, bool expanded) override {
        HTREEITEM item = ItemOf(node);
        if (!Live() || !item) return;
        TQuiet quiet(this);
        if (expanded)
            ShowOpen(node);
        else
            TreeView_Expand(Handle(), item, TVE_COLLAPSE);
    }

    void Select(TTreeNode* node) override {
        if (!Live() || !Handle()) return;
        TreeView_SelectItem(Handle(), GiveItem(node));
        if (!InMessage()) RaisePending();
    }

    void ImagesChanged() override {
        if (!Handle()) return;
        TreeView_SetImageList(Handle(), FTree ? NativeImages(FTree->Images()) : nullptr,
                              TVSIL_NORMAL);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    bool NodeRect(TTreeNode* node, TRect& rect) const override {
        HTREEITEM item = ItemOf(node);
        RECT r;
        if (!Live() || !item || !TreeView_GetItemRect(Handle(), item, &r, TRUE)) return false;
        RECT client;
        GetClientRect(Handle(), &client);
        return InSight(r, client, rect);
    }

    TTreeNode* NodeAt(int x, int y) const override {
        if (!Live() || !Handle()) return nullptr;
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        HTREEITEM item = TreeView_HitTest(Handle(), &hit);
        constexpr UINT onRow =
            TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT;
        return item && (hit.flags & onRow) ? NodeOfItem(item) : nullptr;
    }

    void SetReadOnly(bool readOnly) override { SetStyle(TVS_EDITLABELS, !readOnly); }
    void SetShowButtons(bool show) override { SetStyle(TVS_HASBUTTONS, show); }
    bool ShowRoot() const override {
        return Handle() && (GetWindowLongA(Handle(), GWL_STYLE) & TVS_LINESATROOT);
    }
    void SetShowRoot(bool show) override { SetStyle(TVS_LINESATROOT, show); }
    void SetHideSelection(bool hide) override { SetStyle(TVS_SHOWSELALWAYS, !hide); }

    void Detach() override {
        DeleteAllItems();
        FTree = nullptr;
        FPending.clear();
    }

    LRESULT Notify(NMHDR* header, bool& handled) override {
        handled = false;
        if (!FTree) return 0;
        switch (header->code) {
            case TVN_GETDISPINFOA:
                handled = true;
                FillItem(reinterpret_cast<NMTVDISPINFOA*>(header)->item);
                return 0;
            case TVN_ITEMEXPANDINGA: {
                // The children get their items before the control shows them.
                auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
                if (TTreeNode* node = reinterpret_cast<TTreeNode*>(change->itemNew.lParam);
                    node && (change->action & TVE_EXPAND))
                    ShowChildren(node);
                return 0;
            }
            case TVN_ITEMEXPANDEDA: {
                auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
                TTreeNode* node = reinterpret_cast<TTreeNode*>(change->itemNew.lParam);
                if (Quiet() || !node) return 0;
                const bool expanded = change->action & TVE_EXPAND;
                ReportExceptions([&] { TTreeViewEvents::UserExpanded(node, expanded); });
                FPending.push_back({TEvent::Expansion, node, expanded, Stamp()});
                if (!InMessage()) RaisePending();
                return 0;
            }
            case TVN_SELCHANGEDA: {
                auto* change = reinterpret_cast<NMTREEVIEWA*>(header);
                if (Quiet()) return 0;
                TTreeNode* node = change->itemNew.hItem
                                      ? reinterpret_cast<TTreeNode*>(change->itemNew.lParam)
                                      : nullptr;
                ReportExceptions([&] { TTreeViewEvents::UserSelected(FTree, node); });
                if (!FChangePending) FPending.push_back({TEvent::Change, nullptr, false, 0});
                FChangePending = true;
                if (!InMessage()) RaisePending();
                return 0;
            }
            case NM_CLICK:
                FClickSeen = true;
                return 0;
            case TVN_BEGINDRAGA:
            case TVN_BEGINRDRAGA:
                FClickSeen = false;
                return 0;
            case TVN_BEGINLABELEDITA:
                handled = true;
                return FTree->ReadOnly() ? TRUE : FALSE;
            case TVN_ENDLABELEDITA: {
                handled = true;
                const TVITEMA& item = reinterpret_cast<NMTVDISPINFOA*>(header)->item;
                if (TTreeNode* node = reinterpret_cast<TTreeNode*>(item.lParam);
                    node && item.pszText)
                    ReportExceptions([&] { TTreeViewEvents::CaptionEdited(node, item.pszText); });
                return FALSE;  // the text is the node's, read back through the callback
            }
            default:
                return 0;
        }
    }

  protected:
    void RaisePending() override {
        // Handlers may add pending calls, delete nodes or destroy the tree meanwhile.
        while (FTree && !FPending.empty()) {
            const TPendingCall call = FPending.front();
            FPending.erase(FPending.begin());
            TCustomTreeView* tree = FTree;
            switch (call.Kind) {
                case TEvent::Expansion:
                    if (call.Stamp != Stamp()) break;  // the node may have gone
                    ReportExceptions(
                        [&] { TTreeViewEvents::RaiseExpansion(tree, call.Node, call.Expanded); });
                    break;
                case TEvent::Change:
                    FChangePending = false;
                    ReportExceptions([&] { TTreeViewEvents::RaiseChange(tree); });
                    break;
                case TEvent::Click:
                    ReportExceptions([&] { TTreeViewEvents::RaiseClick(tree); });
                    break;
            }
            if (!Router() || !Router()->Control()) break;  // the tree went
        }
    }

    void Released(UINT msg, bool passedOn, LPARAM where) override {
        if (msg != WM_LBUTTONUP) return;
        const bool clicked = std::exchange(FClickSeen, false);
        if (!clicked || !passedOn || !FTree) return;
        if (NodeAt(static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))))
            FPending.push_back({TEvent::Click, nullptr, false, 0});
    }

  private:
    enum class TEvent { Expansion, Change, Click };
    struct TPendingCall {
        TEvent Kind;
        TTreeNode* Node;
        bool Expanded;
        uint64_t Stamp;
    };
    struct TInsertRange {
        TTreeNode* Parent = nullptr;
        int First = 0;
        int Last = -1;
    };

    uint64_t Stamp() const { return FTree ? FTree->Items()->DeletionStamp() : 0; }

    TTreeNode* Child(TTreeNode* parent, int index) const {
        return parent ? parent->Item(index) : FTree->Items()->TopLevel(index);
    }

    TTreeNode* NodeOfItem(HTREEITEM item) const {
        if (!item || !Handle()) return nullptr;
        TVITEMA data{};
        data.mask = TVIF_PARAM;
        data.hItem = item;
        return TreeView_GetItem(Handle(), &data) ? reinterpret_cast<TTreeNode*>(data.lParam)
                                                 : nullptr;
    }

    // An item for the node alone, after the item after.
    HTREEITEM InsertNode(TTreeNode* node, HTREEITEM parent, HTREEITEM after) {
        TVINSERTSTRUCTA insert{};
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        insert.item.pszText = LPSTR_TEXTCALLBACKA;
        insert.item.iImage = I_IMAGECALLBACK;
        insert.item.iSelectedImage = I_IMAGECALLBACK;
        insert.item.cChildren = I_CHILDRENCALLBACK;
        insert.item.lParam = reinterpret_cast<LPARAM>(node);
        HTREEITEM item = TreeView_InsertItem(Handle(), &insert);
        SetData(node, item, false);
        return item;
    }

    // Items for the children of a node that has one; those flagged open show open too.
    void ShowChildren(TTreeNode* node) {
        HTREEITEM item = ItemOf(node);
        if (!item || ChildrenShown(node)) return;
        SetData(node, item, true);
        for (TTreeNode* child = node->getFirstChild(); child; child = node->GetNextChild(child))
            InsertNode(child, item, TVI_LAST);
        for (TTreeNode* child = node->getFirstChild(); child; child = node->GetNextChild(child))
            if (child->Expanded()) ShowOpen(child);
    }

    // Shows a node that has an item open, with the nodes flagged open below it.
    void ShowOpen(TTreeNode* node) {
        if (!node->HasChildren()) return;
        ShowChildren(node);
        TQuiet quiet(this);
        TreeView_Expand(Handle(), ItemOf(node), TVE_EXPAND);
    }

    // The node's item, made with those of its parents where they have none yet.
    HTREEITEM GiveItem(TTreeNode* node) {
        if (!node) return nullptr;
        if (HTREEITEM item = ItemOf(node)) return item;
        if (!node->Parent() || !GiveItem(node->Parent())) return nullptr;
        ShowChildren(node->Parent());
        return ItemOf(node);
    }

    // Every node's word goes back to none, after the control lost its items.
    void ForgetItems() {
        std::vector<TTreeNode*> pending;
        for (int i = 0; i < FTree->Items()->TopLevelCount(); ++i)
            pending.push_back(FTree->Items()->TopLevel(i));
        while (!pending.empty()) {
            TTreeNode* node = pending.back();
            pending.pop_back();
            if (!DataOf(node)) continue;  // nothing below a node without an item has one
            TTreeViewEvents::SetNodeData(node, nullptr);
            for (TTreeNode* child = node->getFirstChild(); child; child = node->GetNextChild(child))
                pending.push_back(child);
        }
    }

    void DeleteAllItems() {
        if (!Handle()) return;
        TQuiet quiet(this);
        TreeView_SelectItem(Handle(), nullptr);
        TreeView_DeleteAllItems(Handle());
    }

    void FillItem(TVITEMA& item) const {
        const auto* node = reinterpret_cast<const TTreeNode*>(item.lParam);
        if (!node) return;
        if (item.mask & TVIF_TEXT)
            CopyText(item.pszText, item.cchTextMax, node->Text().data(), node->Text().size());
        if (item.mask & TVIF_IMAGE) item.iImage = node->ImageIndex();
        if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = node->SelectedIndex();
        if (item.mask & TVIF_CHILDREN) item.cChildren = node->HasChildren() ? 1 : 0;
    }

    void InvalidateItem(HTREEITEM item) {
        RECT r;
        if (TreeView_GetItemRect(Handle(), item, &r, FALSE)) InvalidateRect(Handle(), &r, TRUE);
    }

    // The expand sign follows the children the node has now.
    void RefreshButton(TTreeNode* node) {
        if (HTREEITEM item = ItemOf(node)) AskAgain(item, TVIF_CHILDREN);
    }

    // Gives the item its callbacks again, so that the control asks the node afresh.
    void AskAgain(HTREEITEM item, UINT mask) {
        TVITEMA data{};
        data.mask = mask;
        data.hItem = item;
        data.pszText = LPSTR_TEXTCALLBACKA;
        data.cChildren = I_CHILDRENCALLBACK;
        TreeView_SetItem(Handle(), &data);
        InvalidateItem(item);
    }

    void SetStyle(LONG bits, bool on) {
        if (!Handle()) return;
        const LONG style = GetWindowLongA(Handle(), GWL_STYLE);
        const LONG wanted = on ? style | bits : style & ~bits;
        if (wanted == style) return;
        SetWindowLongA(Handle(), GWL_STYLE, wanted);
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    TCustomTreeView* FTree;
    bool FLive = true;
    TInsertRange FInsert;
    TTreeNode* FRemovedFrom = nullptr;
    TTreeNode* FTopNode = nullptr;
    uint64_t FFrozenStamp = 0;
    std::vector<TPendingCall> FPending;
    bool FChangePending = false;
    bool FClickSeen = false;
};

}  // namespace

}  // namespace host::widgetset::win32

namespace host::widgetset {

std::unique_ptr<TTreeWindow> CreateTreeView(TCustomTreeView* tree) {
    return std::make_unique<win32::TNativeTree>(tree);
}

}  // namespace host::widgetset
