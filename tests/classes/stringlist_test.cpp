/*
 * Pins down the string list in its two modes: unsorted, where Add appends and duplicates stay, and
 * sorted, where Add returns the position in case-insensitive order and a name is held once. The
 * tests also switch between the modes and mix reads with additions, since an index is valid only
 * until the next insertion before it.
 */
#include "classes/stringlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "rtl/exceptions.h"

using host::TStringList;

TEST(StringList, UnsortedAppendsAndKeepsDuplicates) {
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Add("b"), 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(2), "b");
    // Lookup ignores case in an unsorted list too, and gives the first of two equal entries.
    EXPECT_EQ(list.IndexOf("B"), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, SortedIgnoresCaseAndHoldsANameOnce) {
    TStringList list;
    list.SetSorted(true);
    EXPECT_EQ(list.Add("Banana"), 0);
    // Going in at 0 moves "Banana" to 1, which is the index the next Add reports; the spelling
    // first added stays.
    EXPECT_EQ(list.Add("apple"), 0);
    EXPECT_EQ(list.Add("BANANA"), 1);  // the index of the one present
    EXPECT_EQ(list.Add("cherry"), 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "apple");
    EXPECT_EQ(list.Strings(1), "Banana");
    EXPECT_EQ(list.IndexOf("CHERRY"), 2);
    EXPECT_EQ(list.IndexOf("date"), -1);
}

TEST(StringList, SwitchingToSortedSortsAndFoldsDuplicates) {
    TStringList list;
    for (const char* s : {"pear", "Apple", "PEAR", "fig"}) list.Add(s);
    list.SetSorted(true);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "Apple");
    EXPECT_EQ(list.Strings(1), "fig");
    EXPECT_EQ(list.Strings(2), "pear");  // the first of the two stays
}

TEST(StringList, ManyNamesInAnyOrderComeOutSorted) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back((i % 2 ? "Dir" : "dir") + std::to_string(i));
    // The fixed seed repeats the same order on every run with a given library.
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    TStringList list;
    list.SetSorted(true);
    for (const auto& n : names) list.Add(n);
    for (const auto& n : names) list.Add(host::UpperCase(n));  // all held already
    ASSERT_EQ(list.Count(), 5000);
    // Strictly less for each neighbouring pair proves both the order and the absence of
    // duplicates.
    for (int i = 1; i < list.Count(); ++i)
        ASSERT_LT(host::AnsiCompareText(list.Strings(i - 1), list.Strings(i)), 0) << i;
}

TEST(StringList, IndexOutOfRangeRaises) {
    TStringList list;
    list.Add("x");
    EXPECT_THROW(list.Strings(1), host::Exception);
    EXPECT_THROW(list.Strings(-1), host::Exception);
}

TEST(StringList, ReadsBetweenAddsSeeTheCurrentOrder) {
    TStringList list;
    list.SetSorted(true);
    list.Add("m");
    list.Add("c");
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
              (std::vector<std::string>{"c", "m"}));
    // From c, m the new x lands at 2; then a lands at 0 and pushes c to 1.
    EXPECT_EQ(list.Add("x"), 2);
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Strings(1), "c");  // read before the next walk lays the list out again
    TStringList copy = list;
    copy.Add("d");
    EXPECT_EQ(std::vector<std::string>(copy.begin(), copy.end()),
              (std::vector<std::string>{"a", "c", "d", "m", "x"}));
    EXPECT_EQ(list.Count(), 4);  // the copy is its own
    list.SetSorted(false);       // keeps the order and accepts duplicates again
    // Equal to "a" when case is ignored, yet it goes to the end, as the list no longer sorts or
    // folds.
    list.Add("A");
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
              (std::vector<std::string>{"a", "c", "m", "x", "A"}));
}
