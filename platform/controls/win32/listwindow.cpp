// The list view as the native list view in report style, with owner data: the control holds a
// row count and its selection, never a row, so a listing of hundreds of thousands of rows
// costs it nothing; it asks for the cells it paints.
#include <algorithm>
#include <climits>
#include <utility>

#include "controls/win32/window.h"

namespace host::widgetset::win32 {

namespace {

// Keeps a native owner-data list view in step with a TListView. Row changes arrive as Begin and
// End pairs: they shift FSelected by index arithmetic at once, but merely mark the native control
// as out of date. Sync, run before a message is handled or a row is located, then passes on the
// row count, the selection and the repaint. In the other direction Notify supplies cell text and
// images, takes over selections the user makes and queues column clicks for RaisePending.
// FSelected is the wanted selection and FShown the one the control displays; ShowSelection brings
// the second to the first.
class TNativeList final : public TWindowOf<TListWindow> {
  public:
    explicit TNativeList(TListView* list) : FList(list) {
        InitControls();
        // A child window needs a parent from the start, so it is created under ParkingWindow().
        // Without WS_VISIBLE it starts hidden, and the 100 by 100 size is a placeholder.
        Adopt(CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_OWNERDATA |
                                  LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                              0, 0, 100, 100, ParkingWindow(), nullptr, GetModuleHandleA(nullptr),
                              nullptr));
        if (Handle())
            ListView_SetExtendedListViewStyle(Handle(), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
        SetTracksPress(true);
        ColumnsChanged();
    }

    // False while frozen and after Detach; the row handlers then leave the native control alone,
    // and the geometry queries report nothing.
    bool Live() const override { return FLive && FList; }

    // Starts a bulk replacement of rows: until Thaw, changes reach the fields here but not the
    // control, which also stops drawing.
    void Freeze() override {
        FLive = false;
        if (Handle()) SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
    }

    void Thaw() override {
        FLive = true;
        if (!Handle()) return;
        // The rows were replaced wholesale: the selection does not survive them.
        FSelected = -1;
        FPending = false;
        // Count first, then selection, then drawing: SetCount asks for no repaint of its own, so
        // the InvalidateRect at the end is what brings the new rows to the screen.
        SetCount();
        ShowSelection();
        SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    // The range is inclusive and is kept for EndInsert, which takes no arguments. BeginRemove and
    // BeginMove share the same field, so these pairs must not be nested.
    void BeginInsert(int first, int last) override { FRange = {first, last}; }

    void EndInsert() override {
        const int added = FRange.second - FRange.first + 1;
        // A selection at or below the insertion point moves down with its row: inserting rows 2 to
        // 4 turns a selected 2 into 5 and leaves 1 alone. No selection, -1, is below any valid
        // first row and stays as it is.
        if (FSelected >= FRange.first) FSelected += added;
        if (Live()) Changed(FRange.first);
    }

    void BeginRemove(int first, int last) override { FRange = {first, last}; }

    void EndRemove() override {
        const auto [first, last] = FRange;
        // Removing rows 2 to 4 clears a selected 3 and turns a selected 7 into 4; a selected 1
        // keeps its index.
        if (FSelected >= first && FSelected <= last)
            FSelected = -1;
        else if (FSelected > last)
            FSelected -= last - first + 1;
        if (Live()) Changed(first);
    }

    void BeginClear() override {}
    void EndClear() override {
        FSelected = -1;
        if (Live()) Changed(0);
    }

    void CellChanged(int row, int, TCellPart) override {
        // With a change pending, the control's row count may be stale, so the row is not redrawn
        // by index now; the pending start is lowered to include it instead.
        if (FPending) {
            FPendingFrom = std::min(FPendingFrom, row);  // repainted with the new rows
            return;
        }
        if (Live() && Handle()) ListView_RedrawItems(Handle(), row, row);
    }

    // The vector lists old indices in their new order, so the position of the old index is the new
    // row. With {2, 0, 1}, a selected row 0 becomes row 1; an index that is missing clears the
    // selection.
    void BeginReorder(const std::vector<uint32_t>& order) override {
        if (FSelected < 0) return;
        const auto at = std::find(order.begin(), order.end(), static_cast<uint32_t>(FSelected));
        FSelected = at == order.end() ? -1 : static_cast<int>(at - order.begin());
    }

    void EndReorder() override {
        if (!Live() || !Handle()) return;
        // Rows may also have been added or removed since the last message; the count has to be
        // right before a row is selected by its new index.
        Sync();
        ShowSelection();
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    // Here to is the row's index after the move. Moving 2 to 5 turns a selected 2 into 5 and a
    // selected 4 into 3; moving 5 to 2 turns a selected 3 into 4. Rows outside the two ends keep
    // their places, which is why EndMove repaints just that span, cut to what is in sight.
    void BeginMove(int from, int to) override {
        if (FSelected == from)
            FSelected = to;
        else if (from < FSelected && FSelected <= to)
            --FSelected;
        else if (to <= FSelected && FSelected < from)
            ++FSelected;
        FRange = {std::min(from, to), std::max(from, to)};
    }

    void EndMove() override {
        if (!Live() || !Handle()) return;
        Sync();
        ShowSelection();
        ListView_RedrawItems(Handle(), std::max(FRange.first, ListView_GetTopIndex(Handle())),
                             std::min(FRange.second, LastVisibleRow()));
    }

    void ColumnsChanged() override {
        if (!Handle()) return;
        // Deleting column 0 shifts the others down, so repeating it until it fails empties the
        // header.
        while (ListView_DeleteColumn(Handle(), 0)) {
        }
        const int count = FList ? FList->ColumnCount() : 0;
        for (int i = 0; i < count; ++i) {
            const TListColumn& column = FList->Column(i);
            LVCOLUMNA native{};
            native.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            native.fmt = column.Alignment == TAlignment::taRightJustify ? LVCFMT_RIGHT
                         : column.Alignment == TAlignment::taCenter     ? LVCFMT_CENTER
                                                                        : LVCFMT_LEFT;
            native.cx = column.Width;
            // The structure wants a non-const pointer because it also serves for reading captions
            // back; inserting a column does not write through it.
            native.pszText = const_cast<char*>(column.Caption.c_str());
            ListView_InsertColumn(Handle(), i, &native);
        }
        if (count == 0) {
            // A report without columns still shows its captions, in one untitled column.
            LVCOLUMNA native{};
            native.mask = LVCF_WIDTH;
            native.cx = 200;
            ListView_InsertColumn(Handle(), 0, &native);
        }
        // The rebuilt header items carry no arrow, so the remembered one is put back last.
        ShowSortIndicator();
    }

    void SetViewStyle(TViewStyle style) override {
        if (!Handle()) return;
        DWORD type = LVS_REPORT;
        switch (style) {
            case TViewStyle::vsIcon:
                type = LVS_ICON;
                break;
            case TViewStyle::vsSmallIcon:
                type = LVS_SMALLICON;
                break;
            case TViewStyle::vsList:
                type = LVS_LIST;
                break;
            case TViewStyle::vsReport:
                break;
        }
        const LONG current = GetWindowLongA(Handle(), GWL_STYLE);
        // Swaps just the view type bits; the other window styles, owner data among them, stay as
        // created.
        SetWindowLongA(Handle(), GWL_STYLE, (current & ~LVS_TYPEMASK) | type);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    int SelectedRow() const override {
        // The bound matters while rows are being replaced: FSelected can then point past the end
        // of the list, which counts as no selection.
        return FList && FSelected < FList->Items()->Count() ? FSelected : -1;
    }

    void SetSortIndicator(int column, bool ascending) override {
        FSortColumn = column;
        FSortAscending = ascending;
        ShowSortIndicator();
    }

    void ImagesChanged() override {
        if (!Handle()) return;
        ListView_SetImageList(Handle(), FList ? NativeImages(FList->SmallImages()) : nullptr,
                              LVSIL_SMALL);
        InvalidateRect(Handle(), nullptr, TRUE);
    }

    bool RowRect(int row, TRect& rect) const override {
        if (!Live() || !Handle() || row < 0 || row >= FList->Items()->Count()) return false;
        // Logically a query, but the control must know the current rows before it can measure one,
        // hence the cast.
        const_cast<TNativeList*>(this)->Sync();
        RECT r;
        if (!ListView_GetItemRect(Handle(), row, &r, LVIR_BOUNDS)) return false;
        RECT client;
        GetClientRect(Handle(), &client);
        if (HWND header = ListView_GetHeader(Handle())) {
            RECT h;
            if (IsWindowVisible(header) && GetWindowRect(header, &h))
                client.top += h.bottom - h.top;  // rows under the header are not in sight
        }
        return InSight(r, client, rect);
    }

    int RowAt(int x, int y) const override {
        if (!Live() || !Handle()) return -1;
        const_cast<TNativeList*>(this)->Sync();
        LVHITTESTINFO hit{};
        hit.pt = {x, y};
        const int row = ListView_HitTest(Handle(), &hit);
        // A point beside the items or below the last row gives -1.
        return row >= 0 && (hit.flags & LVHT_ONITEM) ? row : -1;
    }

    void Detach() override {
        // The pointer is cleared before the count is reset, so notifications sent during that call
        // find no list and return. Dropping FPending matters too: Sync would otherwise reach
        // RedrawFrom, which uses the list without a test.
        FList = nullptr;
        FPending = false;
        FColumnClicks.clear();
        if (Handle()) ListView_SetItemCountEx(Handle(), 0, LVSICF_NOSCROLL);
    }

    LRESULT Notify(NMHDR* header, bool& handled) override {
        handled = false;
        if (!FList) return 0;
        switch (header->code) {
            case LVN_GETDISPINFOA:
                handled = true;
                FillItem(reinterpret_cast<NMLVDISPINFOA*>(header)->item);
                return 0;
            case LVN_ITEMCHANGED: {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
                // Changes made by SetCount and ShowSelection come back as notifications as well;
                // taking them for the user's would overwrite the selection being applied.
                if (Quiet() || !(change->uChanged & LVIF_STATE)) return 0;
                const bool now = change->uNewState & LVIS_SELECTED;
                const bool before = change->uOldState & LVIS_SELECTED;
                if (now)
                    FSelected = change->iItem;
                else if (before && (change->iItem == FSelected || change->iItem == -1))
                    FSelected = -1;
                // The control already displays this state, so the next ShowSelection has nothing
                // to send.
                FShown = FSelected;
                return 0;
            }
            case LVN_ODFINDITEMA:
                handled = true;
                return FindRow(*reinterpret_cast<const NMLVFINDITEMA*>(header));
            case LVN_COLUMNCLICK:
                FColumnClicks.push_back(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
                // A click that arrives inside a message stays queued for a later RaisePending, so
                // the handler does not run in the middle of the control's own work.
                if (!InMessage()) RaisePending();
                return 0;
            default:
                return 0;
        }
    }

  protected:
    void BeforeMessage() override { Sync(); }

    void RaisePending() override {
        while (FList && !FColumnClicks.empty()) {
            const int column = FColumnClicks.front();
            // Taken off the queue before the handler runs, so a nested call cannot raise the same
            // click twice. The handler may also detach the list, which empties the queue and ends
            // the loop.
            FColumnClicks.erase(FColumnClicks.begin());
            TListView* list = FList;
            ReportExceptions([&] { TListViewEvents::ColumnClicked(list, column); });
            if (!Router() || !Router()->Control()) break;  // the list went
        }
    }

  private:
    // Rows came or went from row first on. Telling the control costs more than a row does
    // (a few milliseconds under Wine), so it is told once, before it next handles a message
    // or is asked anything; the repaint it is asked for brings that message.
    void Changed(int first) {
        // The lowest changed row wins: changes from rows 40 and 7 lead to one repaint from 7 on.
        // Later changes before the next Sync do no more than this.
        FPendingFrom = std::min(FPendingFrom, first);
        if (FPending || !Handle()) return;
        FPending = true;
        InvalidateRect(Handle(), nullptr, FALSE);
    }

    void Sync() {
        if (!FPending) return;
        // Cleared before the control is called, so that a message sent from within these calls
        // does not start a second pass.
        FPending = false;
        SetCount();
        ShowSelection();
        // INT_MAX means no row, so the next std::min takes whatever comes first.
        RedrawFrom(std::exchange(FPendingFrom, INT_MAX));
    }

    void SetCount() {
        if (!Handle()) return;
        TQuiet quiet(this);
        ListView_SetItemCountEx(Handle(), FList ? FList->Items()->Count() : 0,
                                LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    }

    // The control keeps its selection by index: it follows the row. Only the rows whose state
    // changes are touched (setting every row's state costs a pass over all of them).
    void ShowSelection() {
        if (!Handle()) return;
        const int wanted = SelectedRow();
        if (wanted == FShown) return;
        TQuiet quiet(this);
        const int count = FList ? FList->Items()->Count() : 0;
        // A row index past the new end no longer exists in the control, so there is no state to
        // take back.
        if (FShown >= 0 && FShown < count)
            ListView_SetItemState(Handle(), FShown, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (wanted >= 0)
            ListView_SetItemState(Handle(), wanted, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
        FShown = wanted;
    }

    int LastVisibleRow() const {
        // The page count covers fully visible rows, so the sum includes one partly shown at the
        // bottom: top row 10 and 20 per page give 30. It can lie past the end of the list;
        // RedrawFrom limits it.
        return ListView_GetTopIndex(Handle()) + ListView_GetCountPerPage(Handle());
    }

    // Only the rows in sight: a row added at the top of a long list repaints one page.
    void RedrawFrom(int first) {
        if (!Handle()) return;
        const int last = std::min(LastVisibleRow(), FList->Items()->Count() - 1);
        first = std::max(first, ListView_GetTopIndex(Handle()));
        if (first <= last) ListView_RedrawItems(Handle(), first, last);
        InvalidateRect(Handle(), nullptr, FALSE);  // rows that went leave blank space
    }

    void ShowSortIndicator() {
        HWND header = Handle() ? ListView_GetHeader(Handle()) : nullptr;
        if (!header) return;
        const int count = Header_GetItemCount(header);
        for (int i = 0; i < count; ++i) {
            HDITEMA item{};
            item.mask = HDI_FORMAT;
            // The format is read first so that the column's alignment survives. Arrows are removed
            // from the other columns as well, and an FSortColumn of -1 matches none.
            Header_GetItem(header, i, &item);
            item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
            if (i == FSortColumn) item.fmt |= FSortAscending ? HDF_SORTUP : HDF_SORTDOWN;
            Header_SetItem(header, i, &item);
        }
    }

    void FillItem(LVITEMA& item) const {
        TListItems* rows = FList->Items();
        // The control can lag behind the list until Sync: after a cut from 10 rows to 8 it may
        // still ask for row 9, and the item is then left as it came.
        if (item.iItem < 0 || item.iItem >= rows->Count()) return;
        const TListItem* row = rows->Item(item.iItem);
        if (item.mask & LVIF_TEXT) {
            size_t length = 0;
            const char* text = TListViewEvents::CellText(row, item.iSubItem, length);
            CopyText(item.pszText, item.cchTextMax, text, length);
        }
        if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = row->ImageIndex();
    }

    // Typing a row's first letters selects it: the next caption that starts with them.
    int FindRow(const NMLVFINDITEMA& find) const {
        if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.lvfi.psz) return -1;
        const int count = FList->Items()->Count();
        const int wanted = lstrlenA(find.lvfi.psz);
        if (count == 0 || wanted == 0) return -1;
        // The search goes round by modulo: 5 rows and a start of 3 give 3, 4, 0, 1, 2. Without
        // LVFI_WRAP it ends after row 4.
        const int start = std::clamp(find.iStart, 0, count - 1);
        for (int n = 0; n < count; ++n) {
            const int row = (start + n) % count;
            size_t length = 0;
            const char* text = TListViewEvents::CellText(FList->Items()->Item(row), 0, length);
            // The comparison reads as many bytes of the caption as were typed, so shorter captions
            // must be ruled out first.
            if (!text || length < static_cast<size_t>(wanted)) continue;
            if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text, wanted, find.lvfi.psz,
                               wanted) == CSTR_EQUAL)
                return row;
            if (!(find.lvfi.flags & LVFI_WRAP) && row == count - 1) break;
        }
        return -1;
    }

    // Not owned; null once Detach has run, while the native window may still receive messages.
    TListView* FList;
    bool FLive = true;
    int FSelected = -1;
    int FShown = -1;        // the row the control shows selected
    bool FPending = false;  // rows changed that the control has not been told of
    int FPendingFrom = INT_MAX;
    std::pair<int, int> FRange{0, -1};
    int FSortColumn = -1;
    bool FSortAscending = true;
    std::vector<int> FColumnClicks;
};

}  // namespace

}  // namespace host::widgetset::win32

namespace host::widgetset {

std::unique_ptr<TListWindow> CreateListView(TListView* list) {
    return std::make_unique<win32::TNativeList>(list);
}

}  // namespace host::widgetset
