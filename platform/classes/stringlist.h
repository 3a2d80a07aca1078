#pragma once
// A list of strings. Unsorted it appends and accepts duplicates; sorted it keeps the user
// locale's case-insensitive order and ignores a string equal, apart from case, to one present.
#include <vector>

#include "rtl/strings.h"

namespace host {

class TStringList {
public:
    int Add(const String& s);  // the index of the string, or of the one equal to it when sorted
    int Count() const { return static_cast<int>(FItems.size()); }
    const String& Strings(int index) const;  // EStringListError-style Exception when out of range
    void Clear() { FItems.clear(); }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);  // sorts (and folds duplicates) when switched on
    int IndexOf(const String& s) const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<String> FItems;
    bool FSorted = false;
};

}  // namespace host
