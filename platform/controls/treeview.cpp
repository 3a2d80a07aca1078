// The tree view: our own nodes shown through an item model adapter whose internal pointers are
// the nodes themselves.
//
// Update lock: the outermost BeginUpdate "freezes" the model. A reset leaves the view holding
// no index at all and the model reports no rows while frozen, so changes inside the lock need no
// per-row signals and handlers that delete nodes meanwhile cannot leave the view with dangling
// pointers. The last EndUpdate resets again and restores expansion and selection from the
// nodes, then repaints once.
#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <unordered_map>

#include "classes/typinfo.h"
#include "controls/comctrls.h"
#include "controls/forms.h"
#include "controls/graphics.h"
#include "controls/painthold.h"
#include "controls/router.h"
#include "controls/viewfreeze.h"

namespace host {

namespace {

QString ToQString(const String& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool IsInSubtree(const TTreeNode* node, const TTreeNode* root) {
    for (; node; node = node->Parent())
        if (node == root) return true;
    return false;
}

int SubtreeSize(const TTreeNode* node) {
    int count = 1;
    for (int i = 0; i < node->Count(); ++i) count += SubtreeSize(node->Item(i));
    return count;
}

}  // namespace

// ---- model adapter ----

class TTreeModel : public QAbstractItemModel, private painthold::TClient {
  public:
    TTreeModel(TCustomTreeView* tree, QObject* parent) : QAbstractItemModel(parent), FTree(tree) {}
    ~TTreeModel() override {
        if (FHoldRequested) painthold::Withdraw(this);
    }

    TCustomTreeView* Tree() const { return FTree; }
    bool Frozen() const { return FFrozen; }
    // The view shows the nodes: changes need model signals.
    bool Live() const { return FTree && !FFrozen && View(); }
    QTreeView* View() const { return FTree ? FTree->FView : nullptr; }

    static TTreeNode* NodeOf(const QModelIndex& index) {
        return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
    }
    QModelIndex IndexOf(TTreeNode* node) const {
        return node ? createIndex(node->FIndex, 0, node) : QModelIndex();
    }

    void Detach() {
        ReleasePaint();
        beginResetModel();
        FTree = nullptr;
        FIcons.clear();
        endResetModel();
    }

    void Freeze();
    void Thaw();

    void BeginInsert(TTreeNode* parent, int row) {
        // Rows under a collapsed node do not show: the view repaints at most the parent's row
        // (THostTreeView::rowsInserted), and holding its painting would repaint it all later.
        if (!FHoldRequested && !FPaintHeld && InSight(parent)) RequestHold();
        beginInsertRows(IndexOf(parent), row, row);
    }
    void EndInsert() { endInsertRows(); }
    // While rows go, the view's own reactions (its selection dropping removed rows) are not
    // the user's: they raise nothing, and no handler runs in the middle of the removal.
    void BeginRemove(TTreeNode* parent, int first, int last) {
        RequestHold();
        ++FQuiet;
        beginRemoveRows(IndexOf(parent), first, last);
    }
    void EndRemove() {
        endRemoveRows();
        --FQuiet;
    }
    void BeginReset() {
        ++FQuiet;
        beginResetModel();
    }
    void EndReset() {
        endResetModel();
        --FQuiet;
    }
    // The children of node are rows of the view: no collapsed node above them.
    static bool InSight(const TTreeNode* node) {
        for (const TTreeNode* p = node; p; p = p->FParent)
            if (!p->FExpanded) return false;
        return true;
    }
    void NodeChanged(TTreeNode* node, int role) {
        // Below a collapsed node the view holds no row to repaint and reads the data afresh
        // when it opens; telling it would only make it search its rows for the node.
        if (!InSight(node->FParent)) return;
        QModelIndex index = IndexOf(node);
        emit dataChanged(index, index, {role});
    }
    void ImagesChanged() { FIcons.clear(); }  // the caller repaints

    // Keeps the view from re-selecting a neighbour of removed rows: the selection goes with
    // the nodes, and so does the view's own when it lies inside them.
    void PrepareRemoval(TTreeNode* subtreeParent, int first, int last, bool selectionGone);
    // Qt collapses or expands without raising the hooks.
    void SetViewExpanded(TTreeNode* node, bool expanded) {
        // Rows appear or go: a job that opens one node after another handling messages in
        // between (a chain opened level by level) would repaint the tree for each.
        if (InSight(node->FParent)) RequestHold();
        QScopedValueRollback<int> quiet(FQuiet, FQuiet + 1);
        View()->setExpanded(IndexOf(node), expanded);
    }
    void SelectInView(TTreeNode* node);

    // The view's signals.
    void ViewExpansion(const QModelIndex& index, bool expanded);
    void ViewSelectionChanged();
    void ViewClicked();

    // Qt's own handling of an event or a call is under way. Qt goes on using the indexes it
    // holds after it has signalled, so handlers (which may delete nodes or the tree) wait
    // until the outermost such frame has returned; outside one they run at once.
    void EnterQt() { ++FQtDepth; }
    void LeaveQt() {
        if (--FQtDepth == 0) RunPending();
    }
    class TQtFrame {
      public:
        explicit TQtFrame(TTreeModel* model) : FModel(model) { model->EnterQt(); }
        ~TQtFrame() { FModel->LeaveQt(); }
        TQtFrame(const TQtFrame&) = delete;
        TQtFrame& operator=(const TQtFrame&) = delete;

      private:
        TTreeModel* FModel;
    };

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (!FTree || FFrozen || column != 0 || row < 0) return {};
        const auto& list = ChildrenOf(NodeOf(parent));
        if (row >= static_cast<int>(list.size())) return {};
        return createIndex(row, 0, list[static_cast<size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        TTreeNode* node = NodeOf(child);
        if (!FTree || FFrozen || !node || !node->FParent) return {};
        return IndexOf(node->FParent);
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!FTree || FFrozen || parent.column() > 0) return 0;
        return static_cast<int>(ChildrenOf(NodeOf(parent)).size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (FTree && !FTree->ReadOnly()) f |= Qt::ItemIsEditable;
        return f;
    }

  private:
    // Nodes added or removed one at a time with messages handled in between (a fill under a
    // shown node) would repaint the view once for each: once the message pump runs while they
    // come, the view paints at most 25 times a second (a repaint of a full tree costs
    // milliseconds, a node microseconds).
    static constexpr int kPaintHoldMs = 40;
    void RequestHold() {
        if (FHoldRequested || FPaintHeld) return;
        FHoldRequested = true;
        painthold::Request(this);
    }

  public:
    // The view paints: the changes a pending request was for are on screen, and holding the
    // painting for them later would only repaint the whole view once more.
    void Painting() {
        if (!FHoldRequested) return;
        FHoldRequested = false;
        painthold::Withdraw(this);
    }

  private:
    void HoldForPump() override {
        FHoldRequested = false;
        QTreeView* view = View();
        // A request made before an update lock began is stale: the lock's freeze holds the
        // painting until it ends, and a hold's timer must not let the view paint meanwhile.
        if (FPaintHeld || FFrozen || !view || !view->isVisible()) return;
        FPaintHeld = true;
        view->setUpdatesEnabled(false);  // scroll bars too: their range follows the rows
        QTimer::singleShot(kPaintHoldMs, this, [this] { ReleasePaint(); });
    }
    void ReleasePaint() {
        if (!FPaintHeld) return;
        FPaintHeld = false;
        if (FFrozen) return;
        if (QTreeView* view = View()) view->setUpdatesEnabled(true);
    }

    const std::vector<std::unique_ptr<TTreeNode>>& ChildrenOf(TTreeNode* node) const {
        return node ? node->FChildren : FTree->FItems->FRoots;
    }
    QVariant Icon(const TTreeNode* node) const;

    TCustomTreeView* FTree;
    bool FFrozen = false;
    void Post(std::function<void()> handler) {
        if (FQtDepth > 0)
            FPending.push_back(std::move(handler));
        else
            handler();
    }
    void RunPending() {
        // A handler may destroy the tree, and with it this model when its view goes at once.
        const QPointer<TTreeModel> alive(this);
        while (!FPending.empty() && FTree) {
            auto batch = std::move(FPending);
            FPending.clear();
            for (auto& handler : batch) {
                if (!FTree) break;  // a handler destroyed the tree
                handler();
                if (!alive) return;
            }
        }
        if (!FTree) FPending.clear();
    }

    bool FPaintHeld = false;
    bool FHoldRequested = false;
    int FQuiet = 0;  // above zero while our own calls make the view signal
    int FQtDepth = 0;
    std::vector<std::function<void()>> FPending;
    bool FChangePending = false;
    mutable std::unordered_map<uint32_t, QIcon> FIcons;  // by image index pair
    mutable uint64_t FIconStamp = 0;
    TViewFreeze FViewFreeze;
};

QVariant TTreeModel::data(const QModelIndex& index, int role) const {
    TTreeNode* node = NodeOf(index);
    if (!FTree || !node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQString(node->FText);
        case Qt::DecorationRole:
            return Icon(node);
        default:
            return {};
    }
}

bool TTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTreeNode* node = NodeOf(index);
    if (!FTree || !node || role != Qt::EditRole) return false;
    node->SetText(value.toString().toStdString());
    return true;
}

QVariant TTreeModel::Icon(const TTreeNode* node) const {
    TImageList* images = FTree->FImages;
    if (!images) return {};
    int normal = node->FImageIndex;
    int selected = node->FSelectedIndex;
    if (normal < 0 || normal >= images->Count()) return {};
    if (images->ChangeStamp() != FIconStamp) {
        FIcons.clear();
        FIconStamp = images->ChangeStamp();
    }
    uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(normal)) << 16) |
                   static_cast<uint16_t>(selected);
    auto found = FIcons.find(key);
    if (found != FIcons.end()) return found->second;
    // The default delegate draws the Selected mode for selected rows.
    QIcon icon;
    icon.addPixmap(images->Pixmap(normal), QIcon::Normal);
    if (selected >= 0 && selected < images->Count())
        icon.addPixmap(images->Pixmap(selected), QIcon::Selected);
    FIcons.emplace(key, icon);
    return icon;
}

void TTreeModel::Freeze() {
    ReleasePaint();  // the lock's own freeze holds the painting now, and paints once at its end
    QScopedValueRollback<int> quiet(FQuiet, FQuiet + 1);
    if (QTreeView* view = View()) {
        FViewFreeze.Freeze(view);
    }
    beginResetModel();
    FFrozen = true;
    endResetModel();
}

void TTreeModel::Thaw() {
    QTreeView* view = View();
    {
        QScopedValueRollback<int> quiet(FQuiet, FQuiet + 1);
        beginResetModel();
        FFrozen = false;
        endResetModel();
        if (view) {
            // Selecting must not scroll: scrolling would expand collapsed ancestors.
            bool autoScroll = view->hasAutoScroll();
            view->setAutoScroll(false);
            std::vector<TTreeNode*> pending;
            for (const auto& root : FTree->FItems->FRoots) pending.push_back(root.get());
            // Every flagged node, also below collapsed ones: Qt shows them open later.
            while (!pending.empty()) {
                TTreeNode* node = pending.back();
                pending.pop_back();
                if (node->FChildren.empty()) continue;
                if (node->FExpanded) view->expand(IndexOf(node));
                for (const auto& child : node->FChildren) pending.push_back(child.get());
            }
            if (FTree->FSelected)
                view->selectionModel()->setCurrentIndex(IndexOf(FTree->FSelected),
                                                        QItemSelectionModel::ClearAndSelect);
            view->setAutoScroll(autoScroll);
            FViewFreeze.LayOut(view);
        }
    }
    if (view) view->setUpdatesEnabled(true);
}

void TTreeModel::PrepareRemoval(TTreeNode* subtreeParent, int first, int last, bool selectionGone) {
    QTreeView* view = View();
    QScopedValueRollback<int> quiet(FQuiet, FQuiet + 1);
    auto* selection = view->selectionModel();
    const auto& list = ChildrenOf(subtreeParent);
    auto removed = [&](TTreeNode* node) {
        for (int i = first; node && i <= last; ++i)
            if (IsInSubtree(node, list[static_cast<size_t>(i)].get())) return true;
        return false;
    };
    if (removed(NodeOf(selection->currentIndex()))) selection->clearCurrentIndex();
    if (selectionGone) {
        selection->clearSelection();
        return;
    }
    const QModelIndexList selected = selection->selectedIndexes();
    if (!selected.isEmpty() && removed(NodeOf(selected.first()))) selection->clearSelection();
}

void TTreeModel::SelectInView(TTreeNode* node) {
    TQtFrame frame(this);
    auto* selection = View()->selectionModel();
    if (node)
        selection->setCurrentIndex(IndexOf(node), QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
}

void TTreeModel::ViewExpansion(const QModelIndex& index, bool expanded) {
    TTreeNode* node = NodeOf(index);
    if (FQuiet || !FTree || !node || node->FExpanded == expanded) return;
    node->FExpanded = expanded;
    uint64_t stamp = FTree->FItems->DeletionStamp();
    QPersistentModelIndex where(index);
    Post([this, node, stamp, where, expanded] {
        // Nothing removed since, or the node's row still there: the node is alive.
        if (!FTree || (FTree->FItems->DeletionStamp() != stamp && !where.isValid())) return;
        TCustomTreeView* tree = FTree;
        TMessageRouter::TScope scope(tree->Router());
        ReportExceptions([&] { expanded ? tree->Expand(node) : tree->Collapse(node); });
    });
}

void TTreeModel::ViewSelectionChanged() {
    if (FQuiet || !Live()) return;
    QModelIndexList selected = View()->selectionModel()->selectedIndexes();
    TTreeNode* node = selected.isEmpty() ? nullptr : NodeOf(selected.first());
    if (node == FTree->FSelected) return;
    FTree->StoreSelected(node);
    if (FChangePending) return;  // one OnChange for the final selection
    FChangePending = true;
    Post([this] {
        FChangePending = false;
        if (FTree) FTree->SelectionChanged(true);
    });
}

void TTreeModel::ViewClicked() {
    Post([this] {
        if (!FTree || !FTree->OnClick) return;
        TCustomTreeView* tree = FTree;
        const TNotifyEvent handler = tree->OnClick;  // the handler may destroy the tree
        TMessageRouter::TScope scope(tree->Router());
        ReportExceptions([&] { handler(tree); });
    });
}

// The view, with every event of its own and of its viewport handled as one Qt frame.
class THostTreeView : public QTreeView {
  public:
    TTreeModel* Frames = nullptr;

  protected:
    bool event(QEvent* e) override {
        // A deferred delete destroys the view inside the call: no frame around it.
        if (!Frames || e->type() == QEvent::DeferredDelete) return QTreeView::event(e);
        TTreeModel::TQtFrame frame(Frames);
        return QTreeView::event(e);
    }
    bool viewportEvent(QEvent* e) override {
        if (!Frames) return QTreeView::viewportEvent(e);
        if (e->type() == QEvent::Paint) Frames->Painting();
        TTreeModel::TQtFrame frame(Frames);
        return QTreeView::viewportEvent(e);
    }

    // The first children of a collapsed node change nothing on screen but its row's expand
    // sign, and Qt repaints the whole viewport for that: a fill under many collapsed folders
    // would repaint the tree again and again for rows that are not even in sight. Their
    // insertion goes through Qt with the viewport's updates off; the parent's row is repainted
    // when it is in sight.
    void rowsInserted(const QModelIndex& parent, int start, int end) override {
        QWidget* port = viewport();
        const bool firstUnderCollapsed = parent.isValid() && !isExpanded(parent) &&
                                         model()->rowCount(parent) == end - start + 1 &&
                                         !port->testAttribute(Qt::WA_UpdatesDisabled);
        if (!firstUnderCollapsed) return QTreeView::rowsInserted(parent, start, end);
        port->setAttribute(Qt::WA_UpdatesDisabled, true);
        QTreeView::rowsInserted(parent, start, end);
        port->setAttribute(Qt::WA_UpdatesDisabled, false);
        const QRect row = visualRect(parent);
        if (row.isValid() && row.intersects(port->rect()))
            PaintRowSoon(QRect(0, row.top(), port->width(), row.height()));
    }

  private:
    // Rows whose expand sign changed are painted together a moment later: a fill that gives
    // every row in sight its first child paints them a few times a second, not once a row.
    static constexpr int kRowPaintDelayMs = 40;
    void PaintRowSoon(const QRect& row) {
        FRowsToPaint += row;
        if (FRowPaintPending) return;
        FRowPaintPending = true;
        QTimer::singleShot(kRowPaintDelayMs, this, [this] {
            FRowPaintPending = false;
            viewport()->update(FRowsToPaint);
            FRowsToPaint = QRegion();
        });
    }
    QRegion FRowsToPaint;
    bool FRowPaintPending = false;

  protected:
    // Only the left button selects: a right or middle click leaves selection and current item
    // alone, so a later left release acts on the node the user last chose.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) return QTreeView::mousePressEvent(e);
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) return QTreeView::mouseReleaseEvent(e);
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) return QTreeView::mouseDoubleClickEvent(e);
        e->accept();
    }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* e) const override {
        QItemSelectionModel::SelectionFlags flags = QTreeView::selectionCommand(index, e);
        // One node is always selected once chosen: Ctrl does not toggle it off.
        if (flags & QItemSelectionModel::Deselect) return QItemSelectionModel::NoUpdate;
        // A drag with only other buttons held selects nothing either.
        if (e && e->type() == QEvent::MouseMove &&
            !(static_cast<const QMouseEvent*>(e)->buttons() & Qt::LeftButton))
            return QItemSelectionModel::NoUpdate;
        return flags;
    }
};

// ---- nodes ----

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent, String text)
    : FText(std::move(text)), FOwner(owner), FParent(parent) {}

std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::Siblings() const {
    return FParent ? FParent->FChildren : FOwner->FRoots;
}

void TTreeNode::SetText(const String& text) {
    if (text == FText) return;
    FText = text;
    if (TTreeModel* model = FOwner->Model(); model && model->Live())
        model->NodeChanged(this, Qt::DisplayRole);
}

void TTreeNode::SetImageIndex(int index) {
    if (index == FImageIndex) return;
    FImageIndex = static_cast<int16_t>(index);
    if (TTreeModel* model = FOwner->Model(); model && model->Live())
        model->NodeChanged(this, Qt::DecorationRole);
}

void TTreeNode::SetSelectedIndex(int index) {
    if (index == FSelectedIndex) return;
    FSelectedIndex = static_cast<int16_t>(index);
    if (TTreeModel* model = FOwner->Model(); model && model->Live())
        model->NodeChanged(this, Qt::DecorationRole);
}

int TTreeNode::Level() const {
    int level = 0;
    for (TTreeNode* p = FParent; p; p = p->FParent) ++level;
    return level;
}

int TTreeNode::Index() const {
    return FIndex;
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

TTreeNode* TTreeNode::getNextSibling() const {
    const auto& siblings = Siblings();
    size_t next = static_cast<size_t>(FIndex) + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

TTreeNode* TTreeNode::GetLastChild() const {
    return FChildren.empty() ? nullptr : FChildren.back().get();
}

void TTreeNode::SetExpanded(bool expanded) {
    if (expanded == FExpanded) return;
    if (expanded && FChildren.empty()) return;  // nothing to show
    FOwner->FOwner->ApplyExpanded(this, expanded);
}

void TTreeNode::Expand(bool recurse) {
    TCustomTreeView* tree = TreeView();
    TTreeNodes* nodes = FOwner;
    TMessageRouter::TScope scope(tree->Router());
    uint64_t stamp = nodes->DeletionStamp();
    SetExpanded(true);
    // The hooks may delete nodes or the whole tree: stop walking once anything went.
    for (size_t i = 0; recurse; ++i) {
        if (!scope.Alive() || nodes->DeletionStamp() != stamp || i >= FChildren.size()) return;
        FChildren[i]->Expand(true);
    }
}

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

void TTreeNode::SetSelected(bool selected) {
    TCustomTreeView* tree = TreeView();
    if (selected)
        tree->SetSelected(this);
    else if (Selected())
        tree->SetSelected(nullptr);
}

void TTreeNode::Delete() {
    FOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
    if (!FChildren.empty()) FOwner->RemoveRange(this, 0, Count());
}

TCustomTreeView* TTreeNode::TreeView() const {
    return FOwner->FOwner;
}

// ---- node collection ----

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : FOwner(owner) {}
TTreeNodes::~TTreeNodes() = default;

TTreeModel* TTreeNodes::Model() const {
    return FOwner ? FOwner->FModel : nullptr;
}

void TTreeNodes::BeginUpdate() {
    if (++FUpdateCount == 1)
        if (TTreeModel* model = Model()) model->Freeze();
}

void TTreeNodes::EndUpdate() {
    if (FUpdateCount == 0) return;  // unbalanced: ignored
    if (--FUpdateCount == 0)
        if (TTreeModel* model = Model()) model->Thaw();
}

void TTreeNodes::Clear() {
    if (FRoots.empty()) return;
    bool hadSelection = FOwner->FSelected != nullptr;
    TTreeModel* model = Model();
    bool live = model && model->Live();
    if (live) model->BeginReset();
    FOwner->StoreSelected(nullptr);
    auto doomed = std::move(FRoots);
    FRoots.clear();
    FCount = 0;
    ++FDeletionStamp;
    if (live) model->EndReset();
    doomed.clear();
    if (hadSelection) FOwner->SelectionChanged(false);
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const String& S) {
    return AddChild(Sibling ? Sibling->FParent : nullptr, S);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const String& S) {
    if (Parent && Parent->FOwner != this) throw Exception("The node belongs to another tree");
    auto& list = Parent ? Parent->FChildren : FRoots;
    int row = static_cast<int>(list.size());
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, Parent, S));
    node->FIndex = row;
    TTreeModel* model = Model();
    bool live = model && model->Live();
    if (live) model->BeginInsert(Parent, row);
    list.push_back(std::move(node));
    ++FCount;
    if (live) model->EndInsert();
    return list.back().get();
}

void TTreeNodes::Delete(TTreeNode* Node) {
    if (!Node || Node->FOwner != this) return;
    RemoveRange(Node->FParent, Node->FIndex, 1);
}

void TTreeNodes::RemoveRange(TTreeNode* Parent, int First, int Count) {
    auto& list = Parent ? Parent->FChildren : FRoots;
    int last = First + Count - 1;
    bool selectionGone = false;
    for (int i = First; i <= last && FOwner->FSelected; ++i)
        selectionGone |= IsInSubtree(FOwner->FSelected, list[static_cast<size_t>(i)].get());

    TTreeModel* model = Model();
    bool live = model && model->Live();
    if (live) {
        model->PrepareRemoval(Parent, First, last, selectionGone);
        model->BeginRemove(Parent, First, last);
    }
    if (selectionGone) FOwner->StoreSelected(nullptr);
    // The nodes stay allocated until the view has seen the removal.
    std::vector<std::unique_ptr<TTreeNode>> doomed;
    for (int i = First; i <= last; ++i) {
        FCount -= SubtreeSize(list[static_cast<size_t>(i)].get());
        doomed.push_back(std::move(list[static_cast<size_t>(i)]));
    }
    list.erase(list.begin() + First, list.begin() + last + 1);
    for (size_t i = static_cast<size_t>(First); i < list.size(); ++i)
        list[i]->FIndex = static_cast<int32_t>(i);
    ++FDeletionStamp;
    bool collapseParent = Parent && list.empty() && Parent->FExpanded;
    if (collapseParent) Parent->FExpanded = false;
    if (live) {
        model->EndRemove();
        if (collapseParent) model->SetViewExpanded(Parent, false);
    }
    doomed.clear();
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
    auto* view = new THostTreeView;
    FView = view;
    AttachWidget(FView);
    FModel = new TTreeModel(this, FView);
    view->Frames = FModel;
    FView->setModel(FModel);
    FView->setUniformRowHeights(true);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setHeaderHidden(true);
    FView->setRootIsDecorated(true);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setAnimated(false);
    SetHideSelection(true);

    TTreeModel* model = FModel;
    QObject::connect(FView, &QTreeView::expanded, model,
                     [model](const QModelIndex& index) { model->ViewExpansion(index, true); });
    QObject::connect(FView, &QTreeView::collapsed, model,
                     [model](const QModelIndex& index) { model->ViewExpansion(index, false); });
    QObject::connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, model,
                     [model] { model->ViewSelectionChanged(); });
    QObject::connect(FView, &QTreeView::clicked, model, [model] { model->ViewClicked(); });

    RouteEvents(FView);
    RouteEvents(FView->viewport());
}

TCustomTreeView::~TCustomTreeView() {
    SetComponentStateItem(csDestroying, true);
    StopRouting();
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = nullptr;
    // The view (perhaps kept alive a little longer) must hold nothing of the nodes.
    if (Widget() && FModel) FModel->Detach();
    FSelected = nullptr;
    FItems.reset();
    FView = nullptr;
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
    if (node && node->FOwner != FItems.get()) throw Exception("The node belongs to another tree");
    if (node == FSelected) return;
    if (!FModel->Live()) {
        StoreSelected(node);
        SelectionChanged(false);
        return;
    }
    TMessageRouter::TScope scope(Router());
    TTreeNodes* items = FItems.get();
    const uint64_t stamp = items->DeletionStamp();
    const uint64_t changes = FSelectionChanges;
    FModel->SelectInView(node);  // the view's signal updates FSelected and raises OnChange
    // Handlers ran meanwhile (they may have deleted the node or selected another one): the
    // selection they left stands.
    if (!scope.Alive() || FSelectionChanges != changes || items->DeletionStamp() != stamp) return;
    if (FSelected != node) {
        StoreSelected(node);
        SelectionChanged(false);
    }
}

void TCustomTreeView::StoreSelected(TTreeNode* node) {
    FSelected = node;
    ++FSelectionChanges;
}

void TCustomTreeView::SelectionChanged(bool fromQt) {
    if (!OnChange || ComponentState().Contains(csDestroying)) return;
    // Called through a copy: the handler may reassign the event or destroy the control, and
    // either would free the handler while it runs.
    const TTVChangedEvent handler = OnChange;
    if (!fromQt) {
        handler(this, FSelected);
        return;
    }
    TMessageRouter::TScope scope(Router());
    ReportExceptions([&] { handler(this, FSelected); });
}

void TCustomTreeView::ApplyExpanded(TTreeNode* node, bool expanded) {
    node->FExpanded = expanded;
    if (FModel->Live()) FModel->SetViewExpanded(node, expanded);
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
    if (FImages) FImages->FreeNotification(this);
    FModel->ImagesChanged();
    if (FView) FView->viewport()->update();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent && AComponent == FImages) {
        FImages = nullptr;
        if (FModel && Widget()) {
            FModel->ImagesChanged();
            FView->viewport()->update();
        }
    }
    TWinControl::Notification(AComponent, Operation);
}

bool TCustomTreeView::NodeRect(TTreeNode* node, int& x, int& y, int& width, int& height) const {
    x = y = width = height = 0;
    if (!node || node->FOwner != FItems.get() || !FModel->Live()) return false;
    QRect rect = FView->visualRect(FModel->IndexOf(node));
    if (!rect.isValid() || !rect.intersects(FView->viewport()->rect())) return false;
    x = rect.x();
    y = rect.y();
    width = rect.width();
    height = rect.height();
    return true;
}

bool TCustomTreeView::ShowButtons() const {
    return FShowButtons;
}

void TCustomTreeView::SetShowButtons(bool v) {
    FShowButtons = v;
    FView->setStyleSheet(v ? QString() : QStringLiteral("QTreeView::branch { image: none; }"));
}

void TCustomTreeView::SetReadOnly(bool v) {
    FReadOnly = v;
    FView->setEditTriggers(v ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::SelectedClicked);
}

bool TCustomTreeView::ShowRoot() const {
    return FView->rootIsDecorated();
}
void TCustomTreeView::SetShowRoot(bool v) {
    FView->setRootIsDecorated(v);
}

bool TCustomTreeView::HideSelection() const {
    return FHideSelection;
}

void TCustomTreeView::SetHideSelection(bool v) {
    FHideSelection = v;
    // Without focus the selection is drawn like the background, or in the inactive colours.
    QPalette palette = FView->palette();
    QPalette defaults = FView->style()->standardPalette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     v ? palette.color(QPalette::Inactive, QPalette::Base)
                       : defaults.color(QPalette::Inactive, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     v ? palette.color(QPalette::Inactive, QPalette::Text)
                       : defaults.color(QPalette::Inactive, QPalette::HighlightedText));
    FView->setPalette(palette);
}

const TClassInfo& TCustomTreeView::ClassType() const {
    return StaticClassType();
}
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
    static const TClassInfo info{
        .ClassName = "TTreeView",
        .UnitName = "ComCtrls",
        .Parent = &TCustomTreeView::StaticClassType(),
        .Create = [](TComponent* owner) -> TComponent* { return new TTreeView(owner); }};
    return info;
}

}  // namespace host
