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
    bool Sorted() const { return FOrder != nullptr; }
    void SetSorted(bool value);  // sorts (and folds duplicates) when switched on
    int IndexOf(const String& s) const;

    std::vector<String>::const_iterator begin() const { return Items().begin(); }
    std::vector<String>::const_iterator end() const { return Items().end(); }

  private:
    struct TOrder;  // the sorted strings, with the rank of each kept on the way
    // The strings in list order; while sorted, laid out from the order on first need after a
    // change, so that adding stays logarithmic however the additions and reads interleave.
    const std::vector<String>& Items() const;

    std::unique_ptr<TOrder> FOrder;  // set while sorted
    mutable std::vector<String> FItems;
    mutable bool FItemsCurrent = true;
};

}  // namespace host
