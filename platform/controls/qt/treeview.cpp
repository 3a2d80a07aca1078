// The Qt widget set's tree view: our own nodes shown through an item model adapter whose
// internal pointers are the nodes themselves.
//
// Update lock: the outermost BeginUpdate "freezes" the model. A reset leaves the view holding
// no index at all and the model reports no rows while frozen, so changes inside the lock need no
// per-row signals and handlers that delete nodes meanwhile cannot leave the view with dangling
// pointers. The last EndUpdate resets again and restores expansion and selection from the
// nodes, then repaints once.
#include <QAbstractItemModel>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <unordered_map>

#include "controls/painthold.h"
#include "controls/qt/qtcontrols.h"
#include "controls/qt/qtwindow.h"
#include "controls/qt/viewfreeze.h"

namespace host::qt {

// ---- model adapter ----

class TTreeModel : public QAbstractItemModel, private painthold::TClient {
  public:
    TTreeModel(TCustomTreeView* tree, QTreeView* view)
        : QAbstractItemModel(view), FTree(tree), FView(view) {}
    ~TTreeModel() override {
        if (FHoldRequested) painthold::Withdraw(this);
    }

    TCustomTreeView* Tree() const { return FTree; }
    bool Frozen() const { return FFrozen; }
    // The view shows the nodes: changes need model signals.
    bool Live() const { return FTree && !FFrozen && View(); }
    QTreeView* View() const { return FTree ? FView : nullptr; }

    static TTreeNode* NodeOf(const QModelIndex& index) {
        return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
    }
    QModelIndex IndexOf(TTreeNode* node) const {
        return node ? createIndex(node->Index(), 0, node) : QModelIndex();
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

    void BeginInsert(TTreeNode* parent, int first, int last) {
        // Rows under a collapsed node do not show: the view repaints at most the parent's row
        // (THostTreeView::rowsInserted), and holding its painting would repaint it all later.
        if (!FHoldRequested && !FPaintHeld && InSight(parent)) RequestHold();
        beginInsertRows(IndexOf(parent), first, last);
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
        for (const TTreeNode* p = node; p; p = p->Parent())
            if (!p->Expanded()) return false;
        return true;
    }
    void NodeChanged(TTreeNode* node, int role) {
        // Below a collapsed node the view holds no row to repaint and reads the data afresh
        // when it opens; telling it would only make it search its rows for the node.
        if (!InSight(node->Parent())) return;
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
        if (InSight(node->Parent())) RequestHold();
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
        TTreeNode* node = NodeOf(parent);
        if (row >= ChildCount(node)) return {};
        return createIndex(row, 0, Child(node, row));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        TTreeNode* node = NodeOf(child);
        if (!FTree || FFrozen || !node || !node->Parent()) return {};
        return IndexOf(node->Parent());
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!FTree || FFrozen || parent.column() > 0) return 0;
        return ChildCount(NodeOf(parent));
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

    int ChildCount(const TTreeNode* node) const {
        return widgetset::TTreeViewEvents::ChildCount(FTree, node);
    }
    TTreeNode* Child(const TTreeNode* node, int index) const {
        return widgetset::TTreeViewEvents::Child(FTree, node, index);
    }
    QVariant Icon(const TTreeNode* node) const;

    TCustomTreeView* FTree;
    QTreeView* FView;  // the model's parent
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
            return ToQString(node->Text());
        case Qt::DecorationRole:
            return Icon(node);
        default:
            return {};
    }
}

bool TTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTreeNode* node = NodeOf(index);
    if (!FTree || !node || role != Qt::EditRole) return false;
    widgetset::TTreeViewEvents::CaptionEdited(node, value.toString().toStdString());
    return true;
}

QVariant TTreeModel::Icon(const TTreeNode* node) const {
    TImageList* images = FTree->Images();
    if (!images) return {};
    int normal = node->ImageIndex();
    int selected = node->SelectedIndex();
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
    icon.addPixmap(PixmapOf(*images, normal), QIcon::Normal);
    if (selected >= 0 && selected < images->Count())
        icon.addPixmap(PixmapOf(*images, selected), QIcon::Selected);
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
            for (int i = 0; i < ChildCount(nullptr); ++i) pending.push_back(Child(nullptr, i));
            // Every flagged node, also below collapsed ones: Qt shows them open later.
            while (!pending.empty()) {
                TTreeNode* node = pending.back();
                pending.pop_back();
                if (!node->HasChildren()) continue;
                if (node->Expanded()) view->expand(IndexOf(node));
                for (int i = 0; i < node->Count(); ++i) pending.push_back(Child(node, i));
            }
            if (TTreeNode* selected = FTree->Selected())
                view->selectionModel()->setCurrentIndex(IndexOf(selected),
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
    auto removed = [&](TTreeNode* node) {
        for (int i = first; node && i <= last; ++i)
            if (widgetset::TTreeViewEvents::InSubtree(node, Child(subtreeParent, i))) return true;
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
    if (FQuiet || !FTree || !node || node->Expanded() == expanded) return;
    widgetset::TTreeViewEvents::UserExpanded(node, expanded);
    uint64_t stamp = FTree->Items()->DeletionStamp();
    QPersistentModelIndex where(index);
    Post([this, node, stamp, where, expanded] {
        // Nothing removed since, or the node's row still there: the node is alive.
        if (!FTree || (FTree->Items()->DeletionStamp() != stamp && !where.isValid())) return;
        widgetset::TTreeViewEvents::RaiseExpansion(FTree, node, expanded);
    });
}

void TTreeModel::ViewSelectionChanged() {
    if (FQuiet || !Live()) return;
    QModelIndexList selected = View()->selectionModel()->selectedIndexes();
    TTreeNode* node = selected.isEmpty() ? nullptr : NodeOf(selected.first());
    if (node == FTree->Selected()) return;
    widgetset::TTreeViewEvents::UserSelected(FTree, node);
    if (FChangePending) return;  // one OnChange for the final selection
    FChangePending = true;
    Post([this] {
        FChangePending = false;
        if (FTree) widgetset::TTreeViewEvents::RaiseChange(FTree);
    });
}

void TTreeModel::ViewClicked() {
    Post([this] {
        if (FTree) widgetset::TTreeViewEvents::RaiseClick(FTree);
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

// ---- the window ----

class TQtTreeWindow : public TQtViewOf<widgetset::TTreeWindow> {
  public:
    explicit TQtTreeWindow(TCustomTreeView* tree) : TQtViewOf(new THostTreeView) {
        auto* view = static_cast<THostTreeView*>(FView.data());
        FModel = new TTreeModel(tree, view);
        FModelGone = QObject::connect(FModel, &QObject::destroyed, [this] { FModel = nullptr; });
        view->Frames = FModel;
        view->setModel(FModel);
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setHeaderHidden(true);
        view->setRootIsDecorated(true);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setAnimated(false);

        TTreeModel* model = FModel;
        QObject::connect(view, &QTreeView::expanded, model,
                         [model](const QModelIndex& index) { model->ViewExpansion(index, true); });
        QObject::connect(view, &QTreeView::collapsed, model,
                         [model](const QModelIndex& index) { model->ViewExpansion(index, false); });
        QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, model,
                         [model] { model->ViewSelectionChanged(); });
        QObject::connect(view, &QTreeView::clicked, model, [model] { model->ViewClicked(); });
    }

    ~TQtTreeWindow() override { QObject::disconnect(FModelGone); }

    bool Live() const override { return FModel && FModel->Live(); }
    void Freeze() override {
        if (FModel) FModel->Freeze();
    }
    void Thaw() override {
        if (FModel) FModel->Thaw();
    }
    void BeginInsert(TTreeNode* parent, int first, int last) override {
        FModel->BeginInsert(parent, first, last);
    }
    void EndInsert() override { FModel->EndInsert(); }
    void BeginRemove(TTreeNode* parent, int first, int last, bool selectionGone) override {
        FModel->PrepareRemoval(parent, first, last, selectionGone);
        FModel->BeginRemove(parent, first, last);
    }
    void EndRemove() override { FModel->EndRemove(); }
    void BeginClear() override { FModel->BeginReset(); }
    void EndClear() override { FModel->EndReset(); }
    void NodeChanged(TTreeNode* node, TNodePart part) override {
        FModel->NodeChanged(node, part == TNodePart::Text ? Qt::DisplayRole : Qt::DecorationRole);
    }
    void SetExpanded(TTreeNode* node, bool expanded) override {
        FModel->SetViewExpanded(node, expanded);
    }
    void Select(TTreeNode* node) override { FModel->SelectInView(node); }
    void ImagesChanged() override {
        if (!FModel || !FView) return;
        FModel->ImagesChanged();
        FView->viewport()->update();
    }
    bool NodeRect(TTreeNode* node, widgetset::TRect& rect) const override {
        QRect r = FView->visualRect(FModel->IndexOf(node));
        if (!r.isValid() || !r.intersects(FView->viewport()->rect())) return false;
        rect = {r.x(), r.y(), r.width(), r.height()};
        return true;
    }
    TTreeNode* NodeAt(int x, int y) const override {
        if (!Live()) return nullptr;
        return TTreeModel::NodeOf(FView->indexAt(QPoint(x, y)));
    }

    void SetReadOnly(bool readOnly) override {
        if (!FView) return;
        FView->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                        : QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::SelectedClicked);
    }
    void SetShowButtons(bool show) override {
        if (!FView) return;
        FView->setStyleSheet(show ? QString()
                                  : QStringLiteral("QTreeView::branch { image: none; }"));
    }
    bool ShowRoot() const override { return FView && FView->rootIsDecorated(); }
    void SetShowRoot(bool show) override {
        if (FView) FView->setRootIsDecorated(show);
    }
    void SetHideSelection(bool hide) override {
        if (!FView) return;
        // Without focus the selection is drawn like the background, or in the inactive colours.
        QPalette palette = FView->palette();
        QPalette defaults = FView->style()->standardPalette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         hide ? palette.color(QPalette::Inactive, QPalette::Base)
                              : defaults.color(QPalette::Inactive, QPalette::Highlight));
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         hide ? palette.color(QPalette::Inactive, QPalette::Text)
                              : defaults.color(QPalette::Inactive, QPalette::HighlightedText));
        FView->setPalette(palette);
    }

    // The view (perhaps kept alive a little longer) must hold nothing of the nodes.
    void Detach() override {
        if (FModel) FModel->Detach();
    }

  private:
    // A child of the view, gone with it. Every change of the rows asks for it: a plain pointer,
    // cleared as Qt deletes it.
    TTreeModel* FModel = nullptr;
    QMetaObject::Connection FModelGone;
};

QTreeView* ViewOf(const TCustomTreeView* tree) {
    auto* window = tree ? dynamic_cast<TQtTreeWindow*>(tree->Window()) : nullptr;
    return window ? window->View() : nullptr;
}

}  // namespace host::qt

namespace host::widgetset {

std::unique_ptr<TTreeWindow> CreateTreeView(TCustomTreeView* tree) {
    return std::make_unique<qt::TQtTreeWindow>(tree);
}

}  // namespace host::widgetset
