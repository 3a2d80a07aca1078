#include "classes/stringlist.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace host {

namespace {

// First position whose string does not order before s (case-insensitive, user locale).
std::vector<String>::const_iterator LowerBound(const std::vector<String>& items, const String& s) {
    return std::lower_bound(items.begin(), items.end(), s, [](const String& a, const String& b) {
        return AnsiCompareText(a, b) < 0;
    });
}

}  // namespace

int TStringList::Add(const String& s) {
    if (!FSorted) {
        FItems.push_back(s);
        return Count() - 1;
    }
    auto it = LowerBound(FItems, s);
    int index = static_cast<int>(it - FItems.begin());
    if (it != FItems.end() && AnsiCompareText(*it, s) == 0) return index;  // already held
    FItems.insert(it, s);
    return index;
}

const String& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<size_t>(index)];
}

void TStringList::SetSorted(bool value) {
    if (value == FSorted) return;
    FSorted = value;
    if (!value) return;
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const String& a, const String& b) { return AnsiCompareText(a, b) < 0; });
    auto last = std::unique(FItems.begin(), FItems.end(), [](const String& a, const String& b) {
        return AnsiCompareText(a, b) == 0;
    });
    FItems.erase(last, FItems.end());
}

int TStringList::IndexOf(const String& s) const {
    if (FSorted) {
        auto it = LowerBound(FItems, s);
        if (it != FItems.end() && AnsiCompareText(*it, s) == 0)
            return static_cast<int>(it - FItems.begin());
        return -1;
    }
    for (size_t i = 0; i < FItems.size(); ++i)
        if (AnsiCompareText(FItems[i], s) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace host
