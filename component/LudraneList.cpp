// TSorvane: filling the linked list view with the selected folder's files.
#include "Ludrane.h"
#include "LudraneDetail.h"
#include "rtl/format.h"

namespace Ludrane {

using detail::DefaultCursorAtExit;
using detail::DisplayFileSize;
using detail::IsDotEntry;
using detail::SearchCloser;
using detail::SearchMaskOf;

namespace {

const String DefaultDateTimeMask = "mm/dd/yyyy hh:mm:ss";
const String SizeMask = "###,###,###,##0";

// Pairs BeginUpdate with EndUpdate through its lifetime, so the list leaves update mode even when
// a call in ListFiles throws.
class ListUpdateLock {
  public:
    explicit ListUpdateLock(host::TListItems* items) : FItems(items) { FItems->BeginUpdate(); }
    ~ListUpdateLock() { FItems->EndUpdate(); }
    ListUpdateLock(const ListUpdateLock&) = delete;
    ListUpdateLock& operator=(const ListUpdateLock&) = delete;

  private:
    host::TListItems* FItems;
};

}  // namespace

// Does nothing without a linked list view or a selected node; otherwise it replaces all rows with
// the folder's files, added in search order.
void TSorvane::ListFiles() {
    host::TTreeNode* node = Selected();
    if (!FListView || !node) return;
    host::Screen->SetCursor(host::crHourGlass);
    DefaultCursorAtExit cursor;
    const String path = GetFullTreePathName(node);
    host::ChDir(path);  // until the folder is current the list keeps its rows

    host::TListItems* rows = FListView->Items();
    ListUpdateLock lock(rows);
    rows->Clear();
    const bool showSize = FListOptions.Contains(doShowFileSize);
    const bool inKB = FListOptions.Contains(doShowFileSizeInKB);
    const bool showDate = FListOptions.Contains(doShowFileDate);
    const String& dateMask = FFileDateTimeMask.empty() ? DefaultDateTimeMask : FFileDateTimeMask;

    host::TSearchRec rec;
    SearchCloser closer(rec);
    for (int result = host::FindFirst(SearchMaskOf(path), host::faAnyFile, rec); result == 0;
         result = host::FindNext(rec)) {
        // faAnyFile lets folders through as well, so they are dropped here; the loop header still
        // advances the search.
        if (IsDotEntry(rec.Name) || (rec.Attr & host::faDirectory)) continue;
        host::TListItem* row = rows->Add();
        row->SetCaption(host::LowerCase(rec.Name));
        // With inKB, 1535 bytes give 1, 2048 give 2 and an empty file also gives 1.
        // doShowFileSizeInKB alone adds no column, since showSize decides that.
        const int64_t size = DisplayFileSize(rec.Size, inKB);
        if (showSize) row->SubItems().Add(host::FormatFloat(SizeMask, static_cast<double>(size)));
        // Subitems are positional: the date comes second when sizes are shown and first when they
        // are not.
        if (showDate)
            row->SubItems().Add(host::FormatDateTime(dateMask, host::FileDateToDateTime(rec.Time)));
    }
}

}  // namespace Ludrane
