#include "classes/stringlist.h"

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
    : FOrder(other.FOrder ? std::make_unique<TOrder>(*other.FOrder) : nullptr),
      FItems(other.FItems),
      FItemsCurrent(other.FItemsCurrent) {}

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        TStringList copy(other);
        FOrder = std::move(copy.FOrder);
        FItems = std::move(copy.FItems);
        FItemsCurrent = copy.FItemsCurrent;
    }
    return *this;
}

int TStringList::Add(const String& s) {
    if (!FOrder) {
        FItems.push_back(s);
        return Count() - 1;
    }
    auto [where, added] = FOrder->Tree.insert(s);  // a string equal to one held is not added
    if (added) FItemsCurrent = false;
    return static_cast<int>(FOrder->Tree.order_of_key(*where));
}

int TStringList::Count() const {
    return static_cast<int>(FOrder ? FOrder->Tree.size() : FItems.size());
}

const String& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    if (FOrder && !FItemsCurrent) return *FOrder->Tree.find_by_order(static_cast<size_t>(index));
    return FItems[static_cast<size_t>(index)];
}

void TStringList::Clear() {
    FItems.clear();
    FItemsCurrent = true;
    if (FOrder) FOrder->Tree.clear();
}

void TStringList::SetSorted(bool value) {
    if (value == Sorted()) return;
    if (!value) {
        Items();  // the sorted order stays as the list's order
        FOrder.reset();
        return;
    }
    // In list order, so that of strings equal apart from case the first stays.
    FOrder = std::make_unique<TOrder>();
    for (const String& s : FItems) FOrder->Tree.insert(s);
    FItemsCurrent = false;
}

int TStringList::IndexOf(const String& s) const {
    if (FOrder) {
        auto found = FOrder->Tree.find(s);
        return found == FOrder->Tree.end() ? -1
                                           : static_cast<int>(FOrder->Tree.order_of_key(*found));
    }
    for (size_t i = 0; i < FItems.size(); ++i)
        if (AnsiCompareText(FItems[i], s) == 0) return static_cast<int>(i);
    return -1;
}

const std::vector<String>& TStringList::Items() const {
    if (!FItemsCurrent) {
        FItems.assign(FOrder->Tree.begin(), FOrder->Tree.end());
        FItemsCurrent = true;
    }
    return FItems;
}

}  // namespace host
