/*
 * Sorts the file list by a chosen key, with the name breaking ties. Prepare finds the key's
 * column, reads the times if they are needed and hands the sorting to the list; Listed then falls
 * back to Apply when the list was not prepared for that folder. Both ways end in Compare, which
 * takes its values from a per-row cache. That cache is keyed by row address, so it is emptied
 * before and after each sort.
 */
#include "list_sorting.h"

#include "rtl/files.h"
#include "rtl/strings.h"

namespace explorer {

namespace {
// By name, so that the settings file reads well and survives a reordering of the enumeration.
constexpr std::pair<SortKey, const char*> kSortKeyNames[] = {
    {SortKey::Name, "name"}, {SortKey::Size, "size"}, {SortKey::Time, "time"}};
}  // namespace

const char* SortKeyName(SortKey key) {
    for (const auto& [known, name] : kSortKeyNames) {
        if (known == key) return name;
    }
    return "";
}

std::optional<SortKey> SortKeyNamed(const std::string& name) {
    for (const auto& [key, known] : kSortKeyNames) {
        if (name == known) return key;
    }
    return std::nullopt;
}

// Positions depend on the options: with sizes hidden and dates shown, Time is column 1 instead of
// 2.
std::vector<SortKey> ColumnKeys(Ludrane::TLudraneOptions options) {
    std::vector<SortKey> keys{SortKey::Name};
    if (options.Contains(Ludrane::doShowFileSize)) keys.push_back(SortKey::Size);
    if (options.Contains(Ludrane::doShowFileDate)) keys.push_back(SortKey::Time);
    return keys;
}

// A minus counts only before the first nonzero digit: "-1,536" sets the sign, then builds 1, 15,
// 153, 1536 and gives -1536. Text without digits gives 0.
int64_t SizeOfText(const std::string& text) {
    int64_t value = 0;
    bool negative = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        } else if (c == '-' && value == 0) {
            negative = true;
        }
    }
    return negative ? -value : value;
}

void ListSorter::ColumnClicked(SortKey key) {
    if (FChoice && FChoice->Key == key) {
        FChoice->Ascending = !FChoice->Ascending;
    } else {
        FChoice = SortChoice{key, true};
    }
}

namespace {

int CompareRows(host::TListItem* a, host::TListItem* b, intptr_t sorter) {
    return reinterpret_cast<const ListSorter*>(sorter)->Compare(a, b);
}

int Sign(int64_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

}  // namespace

void ListSorter::Prepare(host::TListView& list, Ludrane::TLudraneOptions options,
                         const host::String& folder) {
    // Cleared first, so that the early return below leaves it unset and Apply then skips the sort.
    FPreparedFor.reset();
    FRowKeys.clear();
    const std::vector<SortKey> keys = ColumnKeys(options);
    int column = -1;
    for (int i = 0; FChoice && i < static_cast<int>(keys.size()); ++i) {
        if (keys[i] == FChoice->Key) column = i;
    }
    if (column < 0) {
        list.SetSortType(host::TSortType::stNone);
        list.ClearSortIndicator();
        return;
    }
    // The column and the times must be in place before the list is told to sort, since Compare
    // reads both.
    FKeyColumn = column;
    if (FChoice->Key == SortKey::Time) {
        ReadTimes(folder);
    } else {
        FTimes.clear();
    }
    list.SetSortIndicator(column, FChoice->Ascending);
    list.SetSortType(host::TSortType::stData);
    FPreparedFor = folder;
}

void ListSorter::Apply(host::TListView& list, Ludrane::TLudraneOptions options,
                       const host::String& folder) {
    Prepare(list, options, folder);
    if (FPreparedFor) list.CustomSort(&CompareRows, reinterpret_cast<intptr_t>(this));
    FRowKeys.clear();
}

void ListSorter::Listed(host::TListView& list, Ludrane::TLudraneOptions options,
                        const host::String& folder) {
    // An unset FPreparedFor differs from every folder, so an unprepared listing is sorted here
    // too.
    if (FPreparedFor != folder) Apply(list, options, folder);
    FPreparedFor.reset();  // a listing that comes without Prepare sorts afterwards
    FRowKeys.clear();
}

int ListSorter::Compare(host::TListItem* a, host::TListItem* b) const {
    // Both references stay valid although the second call may insert a row: an unordered_map never
    // moves its elements.
    const RowKey& ka = KeyOf(a);
    const RowKey& kb = KeyOf(b);
    // When sorting by name both numbers are 0, so the names decide. Descending negates the final
    // result, which reverses the tied names as well.
    int order = Sign(ka.Number - kb.Number);
    // Equal sizes and times go by name, so that the order does not depend on the search's.
    if (order == 0) order = ka.Name.compare(kb.Name);
    return FChoice && !FChoice->Ascending ? -order : order;
}

const ListSorter::RowKey& ListSorter::KeyOf(host::TListItem* item) const {
    auto [place, added] = FRowKeys.try_emplace(item);
    RowKey& key = place->second;
    if (!added) return key;
    key.Name = host::AnsiCompareTextKey(item->Caption());
    if (FChoice && FChoice->Key == SortKey::Size) key.Number = SizeOf(item);
    if (FChoice && FChoice->Key == SortKey::Time) key.Number = TimeOf(item);
    return key;
}

// The packed time has the year in its top bits, then month, day, hour, minute and second:
// as an unsigned number it orders as the moments do.
void ListSorter::ReadTimes(const host::String& folder) {
    FTimes.clear();
    host::TSearchRec entry;
    // "C:\" gives "C:\*.*" and "C:\DOS" gives "C:\DOS\*.*".
    const host::String mask =
        folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + "*.*";
    for (int rc = host::FindFirst(mask, host::faAnyFile, entry); rc == 0;
         rc = host::FindNext(entry)) {
        if ((entry.Attr & host::faDirectory) != 0) continue;
        // The unsigned cast keeps a time with its top bit set from sorting as negative.
        FTimes[host::LowerCase(entry.Name)] = static_cast<uint32_t>(int32_t(entry.Time));
    }
    host::FindClose(entry);
}

int64_t ListSorter::SizeOf(host::TListItem* item) const {
    // A row the tree is still filling has no size yet.
    auto cells = item->SubItems();
    // Subitems start at the second column, so column 2 is string 1 and needs at least two of them.
    return FKeyColumn <= cells.Count() ? SizeOfText(cells.Strings(FKeyColumn - 1)) : 0;
}

uint32_t ListSorter::TimeOf(host::TListItem* item) const {
    const auto found = FTimes.find(item->Caption());
    return found == FTimes.end() ? 0 : found->second;
}

}  // namespace explorer
