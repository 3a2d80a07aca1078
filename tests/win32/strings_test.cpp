// Case mapping, comparison and formatting settings by the user's locale through the system's
// functions. The suite runs under en-US (code page 1252) and once more under de-DE.
#include "rtl/strings.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/format.h"

namespace {

// An empty name stands for a failed query; it matches neither locale and so fails the assertion in
// the settings test.
std::string LocaleName() {
    char name[LOCALE_NAME_MAX_LENGTH];
    return GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SNAME, name, sizeof name) ? name : "";
}

TEST(AnsiCase, MapsTheCodePagesLettersInPlace) {
    // The expected bytes below hold for code page 1252 alone, so another one stops the test here.
    ASSERT_EQ(GetACP(), 1252u);
    struct Case {
        const char* input;
        const char* upper;
        const char* lower;
    };
    // The literals are split after \xDF because a hexadecimal escape takes in as many hex digits
    // as follow: "\xDFe" would be read as the one escape 0xDFE, too large for a char.
    const Case cases[] = {
        {"caf\xE9", "CAF\xC9", "caf\xE9"},  // é <-> É
        {"Stra\xDF"
         "e",
         "STRA\xDF"
         "E",
         "stra\xDF"
         "e"},                                       // ß has no upper letter of its own
        {"\xC0 la_09", "\xC0 LA_09", "\xE0 la_09"},  // À
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::AnsiUpperCaseFileName(c.input), c.upper) << c.input;
        EXPECT_EQ(host::AnsiLowerCaseFileName(c.input), c.lower) << c.input;
    }
    EXPECT_EQ(host::UpperCase("caf\xE9"), "CAF\xE9");  // ASCII only
}

TEST(AnsiCompareText, OrdersIgnoringCaseAndKeysAgree) {
    EXPECT_LT(host::AnsiCompareText("apple", "Banana"), 0);
    EXPECT_GT(host::AnsiCompareText("banana", "Apple"), 0);
    EXPECT_EQ(host::AnsiCompareText("Windows", "wINDOWS"), 0);
    EXPECT_EQ(host::AnsiCompareText("CAF\xC9", "caf\xE9"), 0);
    EXPECT_LT(host::AnsiCompareText("abc", "abcd"), 0);
    EXPECT_EQ(host::AnsiCompareText("", ""), 0);

    // The list mixes the cases where a key could part from the comparison: the empty string, words
    // that differ only in case, prefixes of one another, punctuation and accented letters.
    const char* const words[] = {"",
                                 "a",
                                 "A",
                                 "ab",
                                 "abc",
                                 "Abc",
                                 "b",
                                 "B2.txt",
                                 "_x",
                                 "~t",
                                 "z\xE8"
                                 "bre",
                                 "Zebra",
                                 "\xC9"
                                 "cole",
                                 "ecole",
                                 "\xE9t\xE9",
                                 "caf\xE9",
                                 "CAF\xC9"};
    // Compares 17 by 17 words, 289 pairs, so that each pair is seen in both orders and each word
    // against itself.
    for (const char* a : words)
        for (const char* b : words) {
            const int expected = host::AnsiCompareText(a, b);
            const int got = host::AnsiCompareTextKey(a).compare(host::AnsiCompareTextKey(b));
            // std::string::compare promises only a sign, so its result is reduced to -1, 0 or 1.
            // AnsiCompareText is held to exactly these values, not just to their signs.
            EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, expected) << a << " vs " << b;
        }
}

TEST(FormatSettings, FollowTheUsersLocale) {
    // The name arrays count from 0 and the week starts on Sunday: month 2 is March, day 0 Sunday
    // and day 6 Saturday.
    const host::TFormatSettings s = host::TFormatSettings::FromLocale();
    const std::string locale = LocaleName();
    if (locale == "de-DE") {
        EXPECT_EQ(s.ThousandSeparator, ".");
        EXPECT_EQ(s.DecimalSeparator, ",");
        EXPECT_EQ(s.DateSeparator, ".");
        EXPECT_EQ(s.LongMonthNames[2], "M\xE4rz");
        EXPECT_EQ(s.LongDayNames[0], "Sonntag");
        // The comma in the pattern asks for grouping by thousands; the character printed comes
        // from the settings, here a dot.
        EXPECT_EQ(host::FormatFloat("#,##0", 1234567, s), "1.234.567");
    } else {
        // Any locale other than the two fails here and leaves the test, so that it cannot pass on
        // settings nobody checked.
        ASSERT_EQ(locale, "en-US") << "the suite runs under en_US or de_DE";
        EXPECT_EQ(s.ThousandSeparator, ",");
        EXPECT_EQ(s.DecimalSeparator, ".");
        EXPECT_EQ(s.DateSeparator, "/");
        EXPECT_EQ(s.LongMonthNames[2], "March");
        EXPECT_EQ(s.ShortDayNames[0], "Sun");
        EXPECT_EQ(s.LongDayNames[6], "Saturday");
    }
    EXPECT_EQ(s.TimeSeparator, ":");
}

}  // namespace
