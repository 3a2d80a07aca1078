#pragma once
// A list of strings. Unsorted it appends and accepts duplicates; sorted it keeps the user
// locale's case-insensitive order and ignores a string equal, apart from case, to one present.
#include <memory>
#include <vector>

#include "rtl/strings.h"

namespace host {

class TStringList {
  public:
    TStringList();
    ~TStringList();
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);

    int Add(const String& s);  // the index of the string, or of the one equal to it when sorted
    int Count() const;
    const String& Strings(int index) const;  // EStringListError-style Exception when out of range
    void Clear();
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);  // sorts (and folds duplicates) when switched on
    int IndexOf(const String& s) const;

    std::vector<String>::const_iterator begin() const { return Items().begin(); }
    std::vector<String>::const_iterator end() const { return Items().end(); }

  private:
    struct TOrder;  // sorted strings in a tree whose nodes know their rank
    // The strings in list order. A sorted list that is added to keeps them in the order tree
    // (adding stays logarithmic); a walk lays them out as an array again.
    const std::vector<String>& Items() const;

    bool FSorted = false;
    mutable std::vector<String> FItems;      // the strings, unless FOrder holds them
    mutable std::unique_ptr<TOrder> FOrder;  // only while sorted
};

}  // namespace host
