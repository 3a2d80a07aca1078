/*
 * Checks two families of string routines: case mapping that touches ASCII letters alone, and
 * mapping and comparison that follow the active locale. Tests of the second family hold a locale
 * guard while they run and confirm that it took effect before relying on results. Malformed UTF-8
 * is fed in throughout, since it must survive mapping and still compare consistently. The last
 * test ties sort keys to direct comparison.
 */
#include "rtl/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/locales.h"

namespace {

// Letters beyond ASCII map under a UTF-8 locale.
using Utf8Locale = testsupport::LocaleGuard;

TEST(AsciiCase, MapsOnlyAsciiLetters) {
    EXPECT_EQ(host::UpperCase("abc xyz 09-_\xC3\xA9"), "ABC XYZ 09-_\xC3\xA9");
    EXPECT_EQ(host::LowerCase("ABC XYZ [@]\xC3\x89"), "abc xyz [@]\xC3\x89");
    EXPECT_EQ(host::UpCase('q'), 'Q');
    // "{" directly follows "z" in ASCII, so this catches a range check that is off by one; "[" and
    // "@" do the same for LowerCase.
    EXPECT_EQ(host::UpCase('{'), '{');
    EXPECT_EQ(host::UpCase('\xE9'), '\xE9');
}

TEST(LocaleCase, MapsLettersKeepsLengthsAndInvalidBytes) {
    Utf8Locale locale("C.UTF-8");
    ASSERT_TRUE(locale.Active()) << locale.Error();
    struct Case {
        const char* input;
        const char* upper;
        const char* lower;
    };
    // A mapping applies if the result has the same byte length, as with é and É at two bytes each.
    // Some literals are split because a following "e" or "b" would be read as a hex digit of the
    // escape.
    const Case cases[] = {
        {"caf\xC3\xA9", "CAF\xC3\x89", "caf\xC3\xA9"},  // é <-> É
        {"Stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         "stra\xC3\x9F"
         "e"},                                                      // ß has no upper of its size
        {"\xC4\xB0stanbul", "\xC4\xB0STANBUL", "\xC4\xB0stanbul"},  // İ lowers to a 1-byte i
        {"a\xFF\xFE"
         "b",
         "A\xFF\xFE"
         "B",
         "a\xFF\xFE"
         "b"},                                                         // invalid bytes pass through
        {"x\xC3", "X\xC3", "x\xC3"},                                   // a cut-off sequence too
        {"\xD0\x96\xD0\xB6", "\xD0\x96\xD0\x96", "\xD0\xB6\xD0\xB6"},  // Ж ж
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::AnsiUpperCaseFileName(c.input), c.upper) << c.input;
        EXPECT_EQ(host::AnsiLowerCaseFileName(c.input), c.lower) << c.input;
    }
}

TEST(AnsiCompareText, OrdersIgnoringCase) {
    Utf8Locale locale("C.UTF-8");
    ASSERT_TRUE(locale.Active()) << locale.Error();
    // Plain byte order would put "Banana" first, since "B" is 0x42 and "a" is 0x61.
    EXPECT_LT(host::AnsiCompareText("apple", "Banana"), 0);
    EXPECT_GT(host::AnsiCompareText("banana", "Apple"), 0);
    EXPECT_EQ(host::AnsiCompareText("Windows", "wINDOWS"), 0);
    EXPECT_LT(host::AnsiCompareText("abc", "abcd"), 0);
    EXPECT_GT(host::AnsiCompareText("abcd", "ABC"), 0);
    EXPECT_EQ(host::AnsiCompareText("", ""), 0);
    EXPECT_EQ(host::AnsiCompareText("CAF\xC3\x89", "caf\xC3\xA9"), 0);
    // Invalid bytes compare consistently and never equal a letter.
    EXPECT_NE(host::AnsiCompareText("a\xFF", "a\xFE"), 0);
    EXPECT_EQ(host::AnsiCompareText("a\xFF", "A\xFF"), 0);
}

// Sorting by keys orders every pair as the comparison does, in both kinds of collation.
TEST(AnsiCompareText, KeysOrderAsTheComparisonDoes) {
    // "_" lies between the upper and lower case letters in ASCII, so "_x" shows up a key that
    // folds case in the other direction from the comparison.
    const char* const words[] = {"",      "a",     "A",      "ab",          "abc",
                                 "Abc",   "b",     "B2.txt", "_x",          "~t",
                                 "zèbre", "Zebra", "École",  "ecole",       "été",
                                 "a\xFF", "a\xFE", "A\xFF",  "caf\xC3\xA9", "CAF\xC3\x89"};
    // C.UTF-8 orders by code point, en_US.UTF-8 by language rules.
    for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
        Utf8Locale locale(name);
        if (!locale.Active()) {
            // Records the failure without ending the test, so the other locale is still checked.
            ADD_FAILURE() << locale.Error();
            continue;
        }
        for (const char* a : words)
            for (const char* b : words) {
                const int expected = host::AnsiCompareText(a, b);
                const int got = host::AnsiCompareTextKey(a).compare(host::AnsiCompareTextKey(b));
                // The key result is reduced to its sign but expected is not, so AnsiCompareText
                // has to return exactly -1, 0 or 1.
                EXPECT_EQ(got < 0   ? -1
                          : got > 0 ? 1
                                    : 0,
                          expected)
                    << name << ": \"" << a << "\" vs \"" << b << "\"";
            }
    }
}

}  // namespace
