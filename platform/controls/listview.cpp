// The list view: rows of our own shown in report style through a flat item model. The update
// lock freezes the model exactly as the tree view's does (see treeview.cpp).
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QTreeView>
#include <cstring>

#include "classes/typinfo.h"
#include "controls/comctrls.h"
#include "controls/graphics.h"
#include "controls/router.h"
#include "controls/viewfreeze.h"

namespace host {

namespace {

QString ToQString(const char* s, size_t length) {
    return QString::fromUtf8(s, static_cast<qsizetype>(length));
}

int32_t ReadInt(const char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteInt(char* p, int32_t v) {
    std::memcpy(p, &v, sizeof v);
}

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

class TListModel : public QAbstractItemModel {
  public:
    TListModel(TListView* list, QObject* parent) : QAbstractItemModel(parent), FList(list) {}

    bool Live() const { return FList && !FFrozen; }
    void Detach() {
        beginResetModel();
        FList = nullptr;
        endResetModel();
    }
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
        if (QTreeView* view = View()) {
            FViewFreeze.LayOut(view);
            view->setUpdatesEnabled(true);
        }
    }
    void BeginInsert(int row) { beginInsertRows({}, row, row); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void EndRemove() { endRemoveRows(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void CellChanged(int row, int column, int role) {
        QModelIndex index = createIndex(row, column);
        emit dataChanged(index, index, {role});
    }
    void ColumnsChanged() {
        beginResetModel();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (!Live() || parent.isValid() || row < 0 || row >= FList->FItems->Count() || column < 0 ||
            column >= Columns())
            return {};
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent) const override {
        return Live() && !parent.isValid() ? FList->FItems->Count() : 0;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : Columns();
    }
    bool hasChildren(const QModelIndex& parent) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (!FList || orientation != Qt::Horizontal || section < 0 ||
            section >= FList->ColumnCount())
            return {};
        const TListColumn& column = FList->Column(section);
        if (role == Qt::DisplayRole) return ToQString(column.Caption.data(), column.Caption.size());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(AlignmentOf(column.Alignment));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

  private:
    int Columns() const { return FList ? std::max(1, FList->ColumnCount()) : 1; }
    QTreeView* View() const { return FList ? FList->FView : nullptr; }

    TListView* FList;
    bool FFrozen = false;
    TViewFreeze FViewFreeze;
};

QVariant TListModel::data(const QModelIndex& index, int role) const {
    if (!Live() || !index.isValid() || index.row() >= FList->FItems->Count()) return {};
    const TListItem* item = FList->FItems->Item(index.row());
    int column = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            size_t length = 0;
            const char* text =
                column == 0 ? item->CaptionText(length) : item->SubItemText(column - 1, length);
            return text ? ToQString(text, length) : QVariant();
        }
        case Qt::DecorationRole: {
            TImageList* images = FList->FSmallImages;
            if (column != 0 || !images || item->FImageIndex < 0 ||
                item->FImageIndex >= images->Count())
                return {};
            return QIcon(images->Pixmap(item->FImageIndex));
        }
        case Qt::TextAlignmentRole:
            if (column < FList->ColumnCount())
                return QVariant::fromValue(AlignmentOf(FList->Column(column).Alignment));
            return {};
        default:
            return {};
    }
}

// ---- rows ----

// An empty row has no block: its caption is empty and it has no sub-items.
const char* TListItem::CaptionText(size_t& length) const {
    if (!FText) {
        length = 0;
        return "";
    }
    length = static_cast<size_t>(ReadInt(FText.get()));
    return FText.get() + sizeof(int32_t);
}

int TListItem::SubItemCount() const {
    size_t captionLength = 0;
    const char* caption = CaptionText(captionLength);
    return FText ? ReadInt(caption + captionLength) : 0;
}

const char* TListItem::SubItemText(int index, size_t& length) const {
    if (index < 0 || index >= SubItemCount()) return nullptr;
    size_t captionLength = 0;
    const char* p = CaptionText(captionLength) + captionLength + sizeof(int32_t);
    for (int i = 0; i < index; ++i) p += sizeof(int32_t) + static_cast<size_t>(ReadInt(p));
    length = static_cast<size_t>(ReadInt(p));
    return p + sizeof(int32_t);
}

void TListItem::ReplaceText(size_t offset, const char* tail, size_t tailBytes) {
    auto block = std::make_unique<char[]>(offset + tailBytes);
    if (offset) std::memcpy(block.get(), FText.get(), offset);
    if (tailBytes) std::memcpy(block.get() + offset, tail, tailBytes);
    FText = std::move(block);
    FTextBytes = static_cast<int32_t>(offset + tailBytes);
}

int TListItem::TSubItems::Add(const String& s) {
    TListItem* item = FItem;
    int count = item->SubItemCount();
    if (!item->FText) {  // an empty caption and no sub-items yet
        char empty[2 * sizeof(int32_t)] = {};
        item->ReplaceText(0, empty, sizeof empty);
    }
    size_t captionLength = 0;
    const char* caption = item->CaptionText(captionLength);
    const size_t countAt = static_cast<size_t>(caption - item->FText.get()) + captionLength;
    const size_t oldBytes = static_cast<size_t>(item->FTextBytes);
    String tail(item->FText.get() + countAt, oldBytes - countAt);
    WriteInt(tail.data(), count + 1);
    char length[sizeof(int32_t)];
    WriteInt(length, static_cast<int32_t>(s.size()));
    tail.append(length, sizeof length).append(s);
    item->ReplaceText(countAt, tail.data(), tail.size());
    if (TListModel* model = item->FOwner->Model();
        model && model->Live() && count + 1 < item->FOwner->FOwner->ColumnCount())
        model->CellChanged(item->Index(), count + 1, Qt::DisplayRole);
    return count;
}

int TListItem::TSubItems::Count() const {
    return FItem->SubItemCount();
}

String TListItem::TSubItems::Strings(int index) const {
    size_t length = 0;
    const char* text = FItem->SubItemText(index, length);
    if (!text) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return String(text, length);
}

String TListItem::Caption() const {
    size_t length = 0;
    const char* text = CaptionText(length);
    return String(text, length);
}

void TListItem::SetCaption(const String& caption) {
    size_t oldLength = 0;
    const char* old = CaptionText(oldLength);
    if (caption.size() == oldLength && caption.compare(0, oldLength, old, oldLength) == 0) return;
    // The new caption, then the sub-items as they were (a count of 0 when there were none).
    String block(sizeof(int32_t), '\0');
    WriteInt(block.data(), static_cast<int32_t>(caption.size()));
    block += caption;
    if (FText) {
        const size_t countAt = sizeof(int32_t) + oldLength;
        block.append(FText.get() + countAt, static_cast<size_t>(FTextBytes) - countAt);
    } else {
        block.append(sizeof(int32_t), '\0');
    }
    ReplaceText(0, block.data(), block.size());
    if (TListModel* model = FOwner->Model(); model && model->Live())
        model->CellChanged(Index(), 0, Qt::DisplayRole);
}

void TListItem::SetImageIndex(int index) {
    if (index == FImageIndex) return;
    FImageIndex = index;
    if (TListModel* model = FOwner->Model(); model && model->Live())
        model->CellChanged(Index(), 0, Qt::DecorationRole);
}

int TListItem::Index() const {
    return FOwner->IndexOfItem(this);
}

void TListItem::Delete() {
    FOwner->Delete(Index());
}

// ---- row collection ----

TListItems::TListItems(TListView* owner) : FOwner(owner) {}
TListItems::~TListItems() = default;

TListModel* TListItems::Model() const {
    return FOwner ? FOwner->FModel : nullptr;
}

int TListItems::IndexOfItem(const TListItem* item) const {
    // Rows are mostly touched right after they were added: search from the end.
    for (size_t i = FRows.size(); i > 0; --i)
        if (FRows[i - 1].get() == item) return static_cast<int>(i - 1);
    return -1;
}

void TListItems::BeginUpdate() {
    if (++FUpdateCount == 1)
        if (TListModel* model = Model()) model->Freeze();
}

void TListItems::EndUpdate() {
    if (FUpdateCount == 0) return;  // unbalanced: ignored
    if (--FUpdateCount == 0)
        if (TListModel* model = Model()) model->Thaw();
}

void TListItems::Clear() {
    if (FRows.empty()) return;
    TListModel* model = Model();
    bool live = model && model->Live();
    if (live) model->BeginReset();
    auto doomed = std::move(FRows);
    FRows.clear();
    if (live) model->EndReset();
}

TListItem* TListItems::Add() {
    int row = Count();
    std::unique_ptr<TListItem> item(new TListItem(this));
    TListModel* model = Model();
    bool live = model && model->Live();
    if (live) model->BeginInsert(row);
    FRows.push_back(std::move(item));
    if (live) model->EndInsert();
    return FRows.back().get();
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return FRows[static_cast<size_t>(index)].get();
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    TListModel* model = Model();
    bool live = model && model->Live();
    if (live) model->BeginRemove(index, index);
    std::unique_ptr<TListItem> doomed = std::move(FRows[static_cast<size_t>(index)]);
    FRows.erase(FRows.begin() + index);
    if (live) model->EndRemove();
}

// ---- list view ----

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TListItems>(this)) {
    FView = new QTreeView(nullptr);
    AttachWidget(FView);
    FModel = new TListModel(this, FView);
    FView->setModel(FModel);
    FView->setRootIsDecorated(false);
    FView->setItemsExpandable(false);
    FView->setUniformRowHeights(true);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setAllColumnsShowFocus(true);
    FView->header()->setStretchLastSection(false);
    SetViewStyle(TViewStyle::vsReport);
    RouteEvents(FView);
    RouteEvents(FView->viewport());
}

TListView::~TListView() {
    SetComponentStateItem(csDestroying, true);
    StopRouting();
    if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
    FSmallImages = nullptr;
    if (Widget() && FModel) FModel->Detach();
    FItems.reset();
    FView = nullptr;
}

int TListView::AddColumn(const String& caption, int width, TAlignment alignment) {
    FColumns.push_back(TListColumn{caption, width, alignment});
    FModel->ColumnsChanged();
    for (int i = 0; i < ColumnCount(); ++i) ApplyColumn(i);
    return ColumnCount() - 1;
}

void TListView::ApplyColumn(int index) {
    if (FView) FView->header()->resizeSection(index, FColumns.at(index).Width);
}

void TListView::ClearColumns() {
    FColumns.clear();
    FModel->ColumnsChanged();
}

void TListView::SetViewStyle(TViewStyle style) {
    FViewStyle = style;
    // Only the report style has a header; the other styles show the rows as a plain list.
    FView->setHeaderHidden(style != TViewStyle::vsReport);
}

void TListView::SetSmallImages(TImageList* images) {
    if (images == FSmallImages) return;
    if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
    FSmallImages = images;
    if (FSmallImages) FSmallImages->FreeNotification(this);
    if (FView) FView->viewport()->update();
}

TListItem* TListView::Selected() const {
    if (!FModel->Live() || !FView) return nullptr;
    QModelIndexList rows = FView->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= FItems->Count()) return nullptr;
    return FItems->Item(rows.first().row());
}

void TListView::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent && AComponent == FSmallImages) {
        FSmallImages = nullptr;
        if (FView && Widget()) FView->viewport()->update();
    }
    TWinControl::Notification(AComponent, Operation);
}

const TClassInfo& TListView::ClassType() const {
    return StaticClassType();
}
const TClassInfo& TListView::StaticClassType() {
    static const TClassInfo info{
        .ClassName = "TListView",
        .UnitName = "ComCtrls",
        .Parent = &TWinControl::StaticClassType(),
        .Create = [](TComponent* owner) -> TComponent* { return new TListView(owner); }};
    return info;
}

}  // namespace host
