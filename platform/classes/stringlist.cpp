#include "classes/stringlist.h"

#include <algorithm>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include "rtl/exceptions.h"

namespace host {

namespace {

struct TTextLess {
    bool operator()(const String& a, const String& b) const { return AnsiCompareText(a, b) < 0; }
};

}  // namespace

// A balanced tree whose nodes know the size of their subtree: finding, inserting and ranking
// a string are all logarithmic, where a sorted array pays a shift of everything after it.
struct TStringList::TOrder {
    __gnu_pbds::tree<String, __gnu_pbds::null_type, TTextLess, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        Tree;
};

TStringList::TStringList() = default;
TStringList::~TStringList() = default;

TStringList::TStringList(const TStringList& other)
    : FSorted(other.FSorted), FItems(other.Items()) {}

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        FItems = other.Items();
        FOrder.reset();
        FSorted = other.FSorted;
    }
    return *this;
}

int TStringList::Add(const String& s) {
    if (!FSorted) {
        FItems.push_back(s);
        return Count() - 1;
    }
    if (!FOrder) {
        FOrder = std::make_unique<TOrder>();
        for (String& held : FItems) FOrder->Tree.insert(std::move(held));
        std::vector<String>().swap(FItems);
    }
    auto [where, added] = FOrder->Tree.insert(s);  // a string equal to one held is not added
    return static_cast<int>(FOrder->Tree.order_of_key(*where));
}

int TStringList::Count() const {
    return static_cast<int>(FOrder ? FOrder->Tree.size() : FItems.size());
}

const String& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    if (FOrder) return *FOrder->Tree.find_by_order(static_cast<size_t>(index));
    return FItems[static_cast<size_t>(index)];
}

void TStringList::Clear() {
    FItems.clear();
    FOrder.reset();
}

void TStringList::SetSorted(bool value) {
    if (value == FSorted) return;
    FSorted = value;
    if (!value) {
        Items();  // the sorted order stays as the list's order
        return;
    }
    // Stable, so that of strings equal apart from case the first stays.
    TTextLess less;
    std::stable_sort(FItems.begin(), FItems.end(), less);
    auto last = std::unique(
        FItems.begin(), FItems.end(),
        [&less](const String& a, const String& b) { return !less(a, b) && !less(b, a); });
    FItems.erase(last, FItems.end());
}

int TStringList::IndexOf(const String& s) const {
    if (FOrder) {
        auto found = FOrder->Tree.find(s);
        return found == FOrder->Tree.end() ? -1
                                           : static_cast<int>(FOrder->Tree.order_of_key(*found));
    }
    if (FSorted) {
        auto it = std::lower_bound(FItems.begin(), FItems.end(), s, TTextLess());
        return it != FItems.end() && AnsiCompareText(*it, s) == 0
                   ? static_cast<int>(it - FItems.begin())
                   : -1;
    }
    for (size_t i = 0; i < FItems.size(); ++i)
        if (AnsiCompareText(FItems[i], s) == 0) return static_cast<int>(i);
    return -1;
}

const std::vector<String>& TStringList::Items() const {
    if (FOrder) {
        FItems.assign(FOrder->Tree.begin(), FOrder->Tree.end());
        FOrder.reset();
    }
    return FItems;
}

}  // namespace host
