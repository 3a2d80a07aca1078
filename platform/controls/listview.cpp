// The list view: rows of our own, shown in report style by the widget set's list window
// (widgetset.h); sorting is ours.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <numeric>

#include "classes/typinfo.h"
#include "controls/comctrls.h"
#include "controls/forms.h"
#include "controls/graphics.h"
#include "controls/widgetset.h"

namespace host {

namespace {

int32_t ReadInt(const char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteInt(char* p, int32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// A stable bottom-up merge sort of row indexes. It stays within bounds whatever the
// comparison answers (an application's comparison need not be consistent, and one that gives
// up answers "not less" from then on).
template <class Less>
void MergeSort(std::vector<uint32_t>& order, Less less) {
    const size_t n = order.size();
    std::vector<uint32_t> merged(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            // Runs already in order (a re-sort of sorted rows) cost one comparison.
            if (mid < hi && less(order[mid], order[mid - 1]))
                while (i < mid && j < hi)
                    merged[k++] = less(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid) merged[k++] = order[i++];
            while (j < hi) merged[k++] = order[j++];
        }
        order.swap(merged);
    }
}

// The first weights of a caption's sort key. Most comparisons end within them and a whole key
// of a long name takes hundreds of bytes in a real locale: only captions whose keys start
// alike are compared in full.
class TCaptionKey {
  public:
    static constexpr int Undecided = 2;

    explicit TCaptionKey(const std::wstring& key)
        : FLength(static_cast<uint8_t>(std::min(key.size(), Size))), FComplete(key.size() <= Size) {
        std::wmemcpy(FWeights, key.data(), FLength);
    }

    // <0, 0 or >0 as the whole keys compare; Undecided when both go on alike past the start.
    int Compare(const TCaptionKey& other) const {
        if (int c = std::wmemcmp(FWeights, other.FWeights, std::min(FLength, other.FLength)))
            return c < 0 ? -1 : 1;
        // One key whole and the start of the other alike: it is a prefix of the other.
        if (FComplete && other.FComplete)
            return FLength < other.FLength ? -1 : FLength > other.FLength;
        if (FComplete) return -1;
        if (other.FComplete) return 1;
        return Undecided;
    }

  private:
    static constexpr size_t Size = 12;
    wchar_t FWeights[Size];
    uint8_t FLength;
    bool FComplete;
};

}  // namespace

// The comparison of a sort: the application's sort procedure, its OnCompare handler (called
// through a copy taken when the sort began), or nothing, for captions. It watches for a
// handler that adds or removes rows or destroys the list, and gives up from then on.
class TRowOrder {
  public:
    TRowOrder(TListView* list, TLVCompare proc, intptr_t lParam)
        : FList(list),
          FProc(proc),
          FParam(lParam),
          FHandler(proc ? TLVCompareEvent() : list->OnCompare),
          FScope(list->Router()),
          FStamp(list->FItems->FChangeStamp) {}

    bool ByCaption() const { return !FProc && !FHandler; }
    bool Alive() const { return FScope.Alive(); }
    bool GivenUp() const { return FGivenUp; }

    int Compare(TListItem* a, TListItem* b) {
        if (FGivenUp) return 0;
        int result = 0;
        if (FProc)
            result = FProc(a, b, FParam);
        else
            FHandler(FList, a, b, static_cast<int>(FParam), result);
        if (!FScope.Alive() || FList->FItems->FChangeStamp != FStamp) {
            FGivenUp = true;
            return 0;
        }
        return result;
    }

  private:
    TListView* FList;
    TLVCompare FProc;
    intptr_t FParam;
    const TLVCompareEvent FHandler;
    TMessageRouter::TScope FScope;
    uint64_t FStamp;
    bool FGivenUp = false;
};

// ---- calls from the widget set ----

namespace widgetset {

const char* TListViewEvents::CellText(const TListItem* item, int column, size_t& length) {
    return column == 0 ? item->CaptionText(length) : item->SubItemText(column - 1, length);
}

void TListViewEvents::ColumnClicked(TListView* list, int column) {
    list->ColumnClicked(column);
}

}  // namespace widgetset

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

// The sub-items follow the caption to the end of the block; a row has few, so counting them
// costs less than the four bytes of a count in every row.
int TListItem::SubItemCount() const {
    if (!FText) return 0;
    size_t captionLength = 0;
    const char* p = CaptionText(captionLength) + captionLength;
    const char* end = FText.get() + FTextBytes;
    int count = 0;
    for (; p < end; ++count) p += sizeof(int32_t) + static_cast<size_t>(ReadInt(p));
    return count;
}

const char* TListItem::SubItemText(int index, size_t& length) const {
    if (index < 0 || !FText) return nullptr;
    size_t captionLength = 0;
    const char* p = CaptionText(captionLength) + captionLength;
    const char* end = FText.get() + FTextBytes;
    for (int i = 0; i < index && p < end; ++i)
        p += sizeof(int32_t) + static_cast<size_t>(ReadInt(p));
    if (p >= end) return nullptr;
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
        char empty[sizeof(int32_t)] = {};
        item->ReplaceText(0, empty, sizeof empty);
    }
    String tail(sizeof(int32_t), '\0');
    WriteInt(tail.data(), static_cast<int32_t>(s.size()));
    tail += s;
    item->ReplaceText(static_cast<size_t>(item->FTextBytes), tail.data(), tail.size());
    if (widgetset::TListWindow* window = item->FOwner->LiveWindow();
        window && count + 1 < item->FOwner->FOwner->ColumnCount())
        window->CellChanged(item->Index(), count + 1, widgetset::TListWindow::TCellPart::Text);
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
    // The new caption, then the sub-items as they were.
    String block(sizeof(int32_t), '\0');
    WriteInt(block.data(), static_cast<int32_t>(caption.size()));
    block += caption;
    if (FText) {
        const size_t subItemsAt = sizeof(int32_t) + oldLength;
        block.append(FText.get() + subItemsAt, static_cast<size_t>(FTextBytes) - subItemsAt);
    }
    ReplaceText(0, block.data(), block.size());
    if (widgetset::TListWindow* window = FOwner->LiveWindow())
        window->CellChanged(Index(), 0, widgetset::TListWindow::TCellPart::Text);
    if (FOwner->FOwner) FOwner->FOwner->RowChanged(this, true);
}

void TListItem::SetImageIndex(int index) {
    if (index == FImageIndex) return;
    FImageIndex = index;
    if (widgetset::TListWindow* window = FOwner->LiveWindow())
        window->CellChanged(Index(), 0, widgetset::TListWindow::TCellPart::Image);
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

widgetset::TListWindow* TListItems::Window() const {
    return FOwner ? FOwner->FListWindow : nullptr;
}

widgetset::TListWindow* TListItems::LiveWindow() const {
    widgetset::TListWindow* window = Window();
    return window && window->Live() ? window : nullptr;
}

int TListItems::IndexOfItem(const TListItem* item) const {
    // A sorted list has just moved the row it is filling.
    if (FPlaced < FRows.size() && FRows[FPlaced].get() == item) return static_cast<int>(FPlaced);
    // Rows are mostly touched right after they were added: search from the end.
    for (size_t i = FRows.size(); i > 0; --i)
        if (FRows[i - 1].get() == item) return static_cast<int>(i - 1);
    return -1;
}

void TListItems::BeginUpdate() {
    if (++FUpdateCount == 1)
        if (widgetset::TListWindow* window = Window()) window->Freeze();
}

void TListItems::EndUpdate() {
    if (FUpdateCount == 0) return;  // unbalanced: ignored
    if (FUpdateCount == 1 && FSortPending && FOwner) {
        // Sorted while the lock still holds, so the view takes the sorted rows in one go.
        FSortPending = false;
        if (FOwner->SortRows(nullptr, 0) == TListView::TSortOutcome::soDestroyed) return;
        if (FUpdateCount == 0) return;  // a comparison released the lock itself
    }
    if (--FUpdateCount == 0)
        if (widgetset::TListWindow* window = Window()) window->Thaw();
}

void TListItems::Clear() {
    if (FRows.empty()) return;
    widgetset::TListWindow* window = LiveWindow();
    if (window) window->BeginClear();
    auto doomed = std::move(FRows);
    FRows.clear();
    ++FChangeStamp;
    if (window) window->EndClear();
}

TListItem* TListItems::Add() {
    int row = Count();
    std::unique_ptr<TListItem> item(new TListItem(this));
    widgetset::TListWindow* window = LiveWindow();
    if (window) window->BeginInsert(row, row);
    FRows.push_back(std::move(item));
    ++FChangeStamp;
    if (window) window->EndInsert();
    TListItem* added = FRows.back().get();
    if (FOwner) FOwner->RowChanged(added, false);
    return added;
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return FRows[static_cast<size_t>(index)].get();
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    widgetset::TListWindow* window = LiveWindow();
    if (window) window->BeginRemove(index, index);
    std::unique_ptr<TListItem> doomed = std::move(FRows[static_cast<size_t>(index)]);
    FRows.erase(FRows.begin() + index);
    ++FChangeStamp;
    if (window) window->EndRemove();
}

// ---- list view ----

TListView::TListView(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TListItems>(this)) {
    std::unique_ptr<widgetset::TListWindow> window = widgetset::CreateListView(this);
    FListWindow = window.get();
    AttachWindow(std::move(window));
    SetViewStyle(TViewStyle::vsReport);
    StartRouting();
}

TListView::~TListView() {
    SetComponentStateItem(csDestroying, true);
    StopRouting();
    if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
    FSmallImages = nullptr;
    if (FListWindow) FListWindow->Detach();
    FItems.reset();
    FListWindow = nullptr;
}

int TListView::AddColumn(const String& caption, int width, TAlignment alignment) {
    FColumns.push_back(TListColumn{caption, width, alignment});
    if (FListWindow) FListWindow->ColumnsChanged();
    return ColumnCount() - 1;
}

void TListView::ClearColumns() {
    FColumns.clear();
    if (FListWindow) FListWindow->ColumnsChanged();
}

void TListView::SetViewStyle(TViewStyle style) {
    FViewStyle = style;
    if (FListWindow) FListWindow->SetViewStyle(style);
}

void TListView::SetSmallImages(TImageList* images) {
    if (images == FSmallImages) return;
    if (FSmallImages) FSmallImages->RemoveFreeNotification(this);
    FSmallImages = images;
    if (FSmallImages) FSmallImages->FreeNotification(this);
    if (FListWindow) FListWindow->ImagesChanged();
}

TListItem* TListView::Selected() const {
    if (!Live()) return nullptr;
    const int row = FListWindow->SelectedRow();
    if (row < 0 || row >= FItems->Count()) return nullptr;
    return FItems->Item(row);
}

TListItem* TListView::GetItemAt(int X, int Y) const {
    if (!Live()) return nullptr;
    const int row = FListWindow->RowAt(X, Y);
    return row >= 0 && row < FItems->Count() ? FItems->Item(row) : nullptr;
}

bool TListView::ItemRect(TListItem* item, int& x, int& y, int& width, int& height) const {
    widgetset::TRect rect;
    const bool shown = item && item->Owner() == FItems.get() && Live() &&
                       FListWindow->RowRect(item->Index(), rect);
    x = shown ? rect.Left : 0;
    y = shown ? rect.Top : 0;
    width = shown ? rect.Width : 0;
    height = shown ? rect.Height : 0;
    return shown;
}

// ---- sorting ----

void TListView::SetSortType(TSortType type) {
    if (type == FSortType) return;
    FSortType = type;
    if (type == TSortType::stNone) return;
    if (FItems->FUpdateCount > 0)
        FItems->FSortPending = true;
    else
        SortRows(nullptr, 0);
}

bool TListView::AlphaSort() {
    return SortRows(nullptr, 0) == TSortOutcome::soSorted;
}

bool TListView::CustomSort(TLVCompare SortProc, intptr_t lParam) {
    return SortRows(SortProc, lParam) == TSortOutcome::soSorted;
}

bool TListView::Live() const {
    return FListWindow && FListWindow->Live();
}

TListView::TSortOutcome TListView::SortRows(TLVCompare SortProc, intptr_t lParam) {
    if (FSorting) return TSortOutcome::soGivenUp;
    const auto& rows = FItems->FRows;
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    TRowOrder rowOrder(this, SortProc, lParam);
    if (rowOrder.ByCaption()) {
        // The start of one key a row, rather than two case foldings and a collation a comparison.
        std::vector<TCaptionKey> keys;
        keys.reserve(rows.size());
        for (const auto& row : rows) keys.emplace_back(AnsiCompareTextKey(row->Caption()));
        MergeSort(order, [&](uint32_t a, uint32_t b) {
            int c = keys[a].Compare(keys[b]);
            if (c == TCaptionKey::Undecided)
                c = AnsiCompareText(rows[a]->Caption(), rows[b]->Caption());
            return c < 0;
        });
    } else {
        // Plain pointers: once a handler has removed rows they are never used again.
        std::vector<TListItem*> items;
        items.reserve(rows.size());
        for (const auto& row : rows) items.push_back(row.get());
        FSorting = true;
        try {
            MergeSort(order, [&](uint32_t a, uint32_t b) {
                return rowOrder.Compare(items[a], items[b]) < 0;
            });
        } catch (...) {
            if (rowOrder.Alive()) FSorting = false;
            throw;
        }
        if (!rowOrder.Alive()) return TSortOutcome::soDestroyed;
        FSorting = false;
        if (rowOrder.GivenUp()) return TSortOutcome::soGivenUp;
    }
    ApplyOrder(order);
    return TSortOutcome::soSorted;
}

void TListView::ApplyOrder(const std::vector<uint32_t>& order) {
    bool moved = false;
    for (size_t k = 0; k < order.size() && !moved; ++k) moved = order[k] != k;
    if (!moved) return;
    auto reorder = [this, &order] {
        auto& rows = FItems->FRows;
        std::vector<std::unique_ptr<TListItem>> sorted(rows.size());
        for (size_t k = 0; k < order.size(); ++k) sorted[k] = std::move(rows[order[k]]);
        rows = std::move(sorted);
    };
    if (Live()) {
        FListWindow->BeginReorder(order);
        reorder();
        FListWindow->EndReorder();
    } else {
        reorder();  // a locked list is shown afresh when the lock goes
    }
}

void TListView::RowChanged(TListItem* item, bool captionChanged) {
    const bool keepSorted = captionChanged
                                ? FSortType == TSortType::stText || FSortType == TSortType::stBoth
                                : FSortType != TSortType::stNone;
    if (!keepSorted || FSorting) return;
    if (FItems->FUpdateCount > 0)
        FItems->FSortPending = true;  // once, at the last EndUpdate
    else
        PlaceRow(item);
}

// Moves one row of an otherwise sorted list to its place, after the rows equal to it.
void TListView::PlaceRow(TListItem* item) {
    auto& rows = FItems->FRows;
    const int found = FItems->IndexOfItem(item);
    if (found < 0 || rows.size() < 2) return;
    const size_t from = static_cast<size_t>(found);
    TRowOrder rowOrder(this, nullptr, 0);
    const bool byCaption = rowOrder.ByCaption();
    const String caption = byCaption ? item->Caption() : String();
    // Whether the row goes before the i-th of the other rows. By caption a direct comparison
    // orders as the sort keys do, without building a key at every step.
    auto goesBefore = [&](size_t i) {
        if (rowOrder.GivenUp()) return false;  // the rows may be gone
        TListItem* other = rows[i < from ? i : i + 1].get();
        if (byCaption) return AnsiCompareText(caption, other->Caption()) < 0;
        return rowOrder.Compare(item, other) < 0;
    };
    size_t lo = 0, hi = rows.size() - 1;
    FSorting = true;
    try {
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (goesBefore(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
    } catch (...) {
        if (rowOrder.Alive()) FSorting = false;
        throw;
    }
    if (!rowOrder.Alive()) return;
    FSorting = false;
    if (rowOrder.GivenUp() || lo == from) return;
    FItems->FPlaced = lo;
    auto move = [&] {
        auto first = rows.begin();
        if (lo < from)
            std::rotate(first + lo, first + from, first + from + 1);
        else
            std::rotate(first + from, first + from + 1, first + lo + 1);
    };
    if (Live()) {
        FListWindow->BeginMove(static_cast<int>(from), static_cast<int>(lo));
        move();
        FListWindow->EndMove();
    } else {
        move();
    }
}

void TListView::SetSortIndicator(int column, bool ascending) {
    FSortColumn = column;
    FSortAscending = ascending;
    if (FListWindow) FListWindow->SetSortIndicator(column, ascending);
}

void TListView::ClearSortIndicator() {
    FSortColumn = -1;
    if (FListWindow) FListWindow->SetSortIndicator(-1, true);
}

void TListView::ColumnClicked(int column) {
    // The header turns its arrow round on a click; the arrow is the application's to set.
    if (FSortColumn >= 0) SetSortIndicator(FSortColumn, FSortAscending);
    if (!OnColumnClick || ComponentState().Contains(csDestroying)) return;
    // Called through a copy: the handler may reassign the event or destroy the list.
    const TLVColumnClickEvent handler = OnColumnClick;
    TMessageRouter::TScope scope(Router());
    ReportExceptions([&] { handler(this, column); });
}

void TListView::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent && AComponent == FSmallImages) {
        FSmallImages = nullptr;
        if (FListWindow) FListWindow->ImagesChanged();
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
