#pragma once
// The order of the file list: by name, by size or by modification time, ascending or
// descending. The choice is kept by what is sorted, not by column number, so that it outlives
// options that add or remove columns, and it is applied again after every listing.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Ludrane.h"

namespace explorer {

enum class SortKey { Name, Size, Time };

struct SortChoice {
    SortKey Key = SortKey::Name;
    bool Ascending = true;
};

// The key's name in the log and the settings file ("name", "size", "time"), and back; none for
// a name this version does not know.
const char* SortKeyName(SortKey key);
std::optional<SortKey> SortKeyNamed(const std::string& name);

// Which key each column of the list sorts by, for the columns a set of options gives.
std::vector<SortKey> ColumnKeys(Ludrane::TLudraneOptions options);

// The number a size cell shows: "1,234,567" and "1.234.567" are 1234567, "-1,536" is -1536;
// grouping separators of any kind are skipped.
int64_t SizeOfText(const std::string& text);

class ListSorter {
  public:
    std::optional<SortChoice> Choice() const { return FChoice; }
    void SetChoice(std::optional<SortChoice> choice) { FChoice = choice; }
    // A click on a column's header: that column ascending, or reversed when it is already
    // the sorted one.
    void ColumnClicked(SortKey key);

    // Gets the list ready for a listing of the folder: it keeps its rows in the chosen order
    // and sorts them when the listing releases its update lock, before they are shown. The
    // list's OnCompare must call Compare. Sorting by time searches the folder for the rows'
    // times, since the date text follows any mask. With no choice, or none of the columns
    // sorting by its key, the rows keep the search's order and no column shows the arrow.
    void Prepare(host::TListView& list, Ludrane::TLudraneOptions options,
                 const host::String& folder);
    // Sorts the rows now listed (those of the folder) by the choice.
    void Apply(host::TListView& list, Ludrane::TLudraneOptions options, const host::String& folder);
    // After a listing: sorts the rows unless the list sorted them itself, having been prepared
    // for this folder.
    void Listed(host::TListView& list, Ludrane::TLudraneOptions options,
                const host::String& folder);

    // Negative, zero or positive as a goes before, with or after b.
    int Compare(host::TListItem* a, host::TListItem* b) const;

  private:
    void ReadTimes(const host::String& folder);
    uint32_t TimeOf(host::TListItem* item) const;
    int64_t SizeOf(host::TListItem* item) const;
    // What a row sorts by, worked out once a sort: a sort compares each row many times.
    struct RowKey {
        int64_t Number = 0;  // the size or the packed time
        std::wstring Name;   // orders as the names compare without regard to case
    };
    const RowKey& KeyOf(host::TListItem* item) const;

    std::optional<SortChoice> FChoice;
    std::optional<host::String> FPreparedFor;  // the folder the list sorts itself for
    int FKeyColumn = 0;                        // the column the key's text is in, 0 for the caption
    std::unordered_map<std::string, uint32_t> FTimes;  // packed local time by listed name
    // From Prepare to the end of the listing's sort: rows are not freed meanwhile.
    mutable std::unordered_map<const host::TListItem*, RowKey> FRowKeys;
};

}  // namespace explorer
