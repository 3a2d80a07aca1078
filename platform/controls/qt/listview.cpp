// The Qt widget set's list view: rows of our own shown in report style through a flat item
// model. The update lock freezes the model exactly as the tree view's does (see treeview.cpp).
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>

#include "controls/qt/qtcontrols.h"
#include "controls/qt/qtwindow.h"
#include "controls/qt/viewfreeze.h"

namespace host::qt {

namespace {

// Each result carries AlignVCenter, because a Qt alignment without a vertical part would put the
// text at the top of the row.
Qt::Alignment AlignmentOf(TAlignment a) {
    switch (a) {
        case TAlignment::taRightJustify:
            return Qt::AlignRight | Qt::AlignVCenter;
        case TAlignment::taCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// Holds no rows of its own: each question of the view is answered from the TListView at that
// moment. A change of the list therefore has to happen between the matching Begin and End calls,
// or the view keeps indexes that no longer fit the rows.
class TListModel : public QAbstractItemModel {
  public:
    TListModel(TListView* list, QTreeView* view)
        : QAbstractItemModel(view), FList(list), FView(view) {}

    // False while frozen or detached; the model then reports no rows, whatever the list holds.
    bool Live() const { return FList && !FFrozen; }
    // The list pointer is cleared inside a reset, so the view drops its indexes and finds an empty
    // model. View() gives null from here on, so a later Thaw leaves the view alone.
    void Detach() {
        beginResetModel();
        FList = nullptr;
        endResetModel();
    }
    // The view goes to FViewFreeze first, while its rows can still be asked for; after the reset
    // rowCount is 0. Changes made to the list until Thaw need no notice of their own, since the
    // view knows of no rows.
    void Freeze() {
        if (QTreeView* view = View()) FViewFreeze.Freeze(view);
        beginResetModel();
        FFrozen = true;
        endResetModel();
    }
    void Thaw() {
        beginResetModel();
        FFrozen = false;
        endResetModel();
        // The rows are back by now. Layout comes before updates are enabled, so that the first
        // paint finds the rows in place.
        if (QTreeView* view = View()) {
            FViewFreeze.LayOut(view);
            view->setUpdatesEnabled(true);
        }
    }
    // Both ends are inclusive: three rows inserted before row 2 are first 2, last 4.
    void BeginInsert(int first, int last) { beginInsertRows({}, first, last); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void EndRemove() { endRemoveRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void CellChanged(int row, int column, int role) {
        // Built without the checks of index(), so the caller vouches for row and column.
        QModelIndex index = createIndex(row, column);
        emit dataChanged(index, index, {role});
    }
    // A full reset also drops the selection and the current row.
    void ColumnsChanged() {
        beginResetModel();
        endResetModel();
    }
    // order[new row] = old row. Selection and current row follow their rows.
    void BeginReorder(const std::vector<uint32_t>& order) {
        // Comes before the persistent indexes are read, because views and selection models may
        // save their own as persistent ones in answer to this signal.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Inverts the order, which must hold each old row exactly once. With order {2, 0, 1} the
        // result is {1, 2, 0}: a selection on old row 2 moves to row 0.
        std::vector<int> newRowOf(order.size());
        for (size_t k = 0; k < order.size(); ++k) newRowOf[order[k]] = static_cast<int>(k);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to.append(createIndex(newRowOf[static_cast<size_t>(index.row())], index.column()));
        changePersistentIndexList(from, to);
    }
    void EndReorder() { emit layoutChanged({}, QAbstractItemModel::VerticalSortHint); }
    // Qt wants the row before which the moved one lands, counted before the move. Moving row 1 to
    // 3 passes 4, while moving row 3 to 1 passes 1. The rows must differ, as Qt refuses a move
    // onto itself and EndMove would then have no move to end.
    void BeginMove(int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); }
    void EndMove() { endMoveRows(); }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (!Live() || parent.isValid() || row < 0 || row >= FList->Items()->Count() ||
            column < 0 || column >= Columns())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    // A valid parent is a row, and rows have no children; this keeps the tree view flat.
    int rowCount(const QModelIndex& parent) const override {
        return Live() && !parent.isValid() ? FList->Items()->Count() : 0;
    }
    // Asks for the list but not for Live(), so the columns stay while the rows are frozen.
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : Columns();
    }
    bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override;
    // Also answers while frozen, which keeps the captions in the header during an update.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!FList || orientation != Qt::Horizontal || section < 0 ||
            section >= FList->ColumnCount())
            return {};
        const TListColumn& column = FList->Column(section);
        if (role == Qt::DisplayRole) return ToQString(column.Caption);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(AlignmentOf(column.Alignment));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void ColumnClicked(int section) {
        if (FList) widgetset::TListViewEvents::ColumnClicked(FList, section);
    }

  private:
    // At least one, so that a list without columns can still show its rows.
    int Columns() const { return FList ? std::max(1, FList->ColumnCount()) : 1; }
    QTreeView* View() const { return FList ? FView : nullptr; }

    TListView* FList;
    QTreeView* FView;  // the model's parent
    bool FFrozen = false;
    TViewFreeze FViewFreeze;
};

// The row is checked against the present count, since an index may be older than the list's last
// change.
QVariant TListModel::data(const QModelIndex& index, int role) const {
    if (!Live() || !index.isValid() || index.row() >= FList->Items()->Count()) return {};
    const TListItem* item = FList->Items()->Item(index.row());
    int column = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            size_t length = 0;
            const char* text = widgetset::TListViewEvents::CellText(item, column, length);
            return text ? ToQString(text, length) : QVariant();
        }
        case Qt::DecorationRole: {
            // Images belong to the first column. The index is checked here because PixmapOf throws
            // when it is out of range, and an exception must not pass through Qt's painting.
            TImageList* images = FList->SmallImages();
            if (column != 0 || !images || item->ImageIndex() < 0 ||
                item->ImageIndex() >= images->Count())
                return {};
            return QIcon(PixmapOf(*images, item->ImageIndex()));
        }
        case Qt::TextAlignmentRole:
            // A list without columns still has column 0 in the view, but no TListColumn to ask.
            if (column < FList->ColumnCount())
                return QVariant::fromValue(AlignmentOf(FList->Column(column).Alignment));
            return {};
        default:
            return {};
    }
}

// ---- the window ----

class TQtListWindow : public TQtViewOf<widgetset::TListWindow> {
  public:
    explicit TQtListWindow(TListView* list) : TQtViewOf(new QTreeView(nullptr)), FList(list) {
        QTreeView* view = FView;
        FModel = new TListModel(list, view);
        // The view owns the model and may be deleted by Qt before this window is; the pointer is
        // then cleared.
        FModelGone = QObject::connect(FModel, &QObject::destroyed, [this] { FModel = nullptr; });
        view->setModel(FModel);
        view->setRootIsDecorated(false);
        view->setItemsExpandable(false);
        // Lets the view measure one row for all, instead of asking for the size of each in a long
        // list.
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setAllColumnsShowFocus(true);
        view->header()->setStretchLastSection(false);
        view->header()->setSectionsClickable(true);
        TListModel* model = FModel;
        // The model is the connection's context object, so the connection ends with it and the
        // captured pointer is not used afterwards.
        QObject::connect(view->header(), &QHeaderView::sectionClicked, model,
                         [model](int section) { model->ColumnClicked(section); });
    }

    // The handler writes to FModel, so it must be gone before this object is, in case the model
    // outlives it.
    ~TQtListWindow() override { QObject::disconnect(FModelGone); }

    bool Live() const override { return FModel && FModel->Live(); }
    void Freeze() override {
        if (FModel) FModel->Freeze();
    }
    void Thaw() override {
        if (FModel) FModel->Thaw();
    }
    // From here to EndMove the model is used unchecked: it must still exist, which a true Live()
    // guarantees.
    void BeginInsert(int first, int last) override { FModel->BeginInsert(first, last); }
    void EndInsert() override { FModel->EndInsert(); }
    void BeginRemove(int first, int last) override { FModel->BeginRemove(first, last); }
    void EndRemove() override { FModel->EndRemove(); }
    void BeginClear() override { FModel->BeginReset(); }
    void EndClear() override { FModel->EndReset(); }
    void CellChanged(int row, int column, TCellPart part) override {
        FModel->CellChanged(row, column,
                            part == TCellPart::Text ? Qt::DisplayRole : Qt::DecorationRole);
    }
    void BeginReorder(const std::vector<uint32_t>& order) override { FModel->BeginReorder(order); }
    void EndReorder() override { FModel->EndReorder(); }
    void BeginMove(int from, int to) override { FModel->BeginMove(from, to); }
    void EndMove() override { FModel->EndMove(); }
    void ColumnsChanged() override {
        if (!FModel) return;
        FModel->ColumnsChanged();
        if (!FView) return;
        // Widths are set after the reset, when the header has a section for each column.
        for (int i = 0; i < FList->ColumnCount(); ++i)
            FView->header()->resizeSection(i, FList->Column(i).Width);
    }
    void SetViewStyle(TViewStyle style) override {
        // Only the report style has a header; the other styles show the rows as a plain list.
        if (FView) FView->setHeaderHidden(style != TViewStyle::vsReport);
    }
    // Selection is single, so the first row is the only one; -1 when nothing is selected.
    int SelectedRow() const override {
        if (!FView) return -1;
        QModelIndexList rows = FView->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Draws the arrow only, as sorting by the view is not turned on. A negative column hides it.
    void SetSortIndicator(int column, bool ascending) override {
        if (!FView) return;
        FView->header()->setSortIndicatorShown(column >= 0);
        FView->header()->setSortIndicator(
            column, column >= 0 && !ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    void ImagesChanged() override {
        // Icons are fetched in data() at each paint, so a repaint is enough to show the new ones.
        if (FView) FView->viewport()->update();
    }
    // Gives the first column's cell in viewport coordinates. A partly visible cell counts; one
    // scrolled out of sight, sideways included, gives false and leaves rect untouched.
    bool RowRect(int row, widgetset::TRect& rect) const override {
        if (!Live() || !FView) return false;
        QRect r = FView->visualRect(FModel->index(row, 0, {}));
        if (!r.isValid() || !r.intersects(FView->viewport()->rect())) return false;
        rect = {r.x(), r.y(), r.width(), r.height()};
        return true;
    }
    // Takes viewport coordinates; -1 for a point below the last row.
    int RowAt(int x, int y) const override {
        if (!Live() || !FView) return -1;
        QModelIndex index = FView->indexAt(QPoint(x, y));
        return index.isValid() ? index.row() : -1;
    }
    void Detach() override {
        if (FModel) FModel->Detach();
    }

  private:
    TListView* FList;
    // A child of the view, gone with it. Every change of the rows asks for it: a plain pointer,
    // cleared as Qt deletes it.
    TListModel* FModel = nullptr;
    QMetaObject::Connection FModelGone;
};

// Null for no list, for a list without a window, and for a window of another kind.
QTreeView* ViewOf(const TListView* list) {
    auto* window = list ? dynamic_cast<TQtListWindow*>(list->Window()) : nullptr;
    return window ? window->View() : nullptr;
}

}  // namespace host::qt

namespace host::widgetset {

std::unique_ptr<TListWindow> CreateListView(TListView* list) {
    return std::make_unique<qt::TQtListWindow>(list);
}

}  // namespace host::widgetset
