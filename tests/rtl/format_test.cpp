/*
 * Pins down number masks, date masks, locale-derived settings, day-number conversion and packed
 * file dates through literal expected results. Mask tests take separators and names mostly from a
 * settings builder, so their strings do not follow the machine's locale. Locale tests instead fill
 * settings inside a guard's scope and compare after it closes. Date tests add a day number and a
 * fraction of a day, then decode, pack or format the sum. One number test edits the shared global
 * settings and has to put them back.
 */
#include "rtl/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rtl/exceptions.h"
#include "support/fixtures.h"
#include "support/locales.h"

namespace {

using host::FormatDateTime;
using host::FormatFloat;
using host::TFormatSettings;

// DateSeparator and TimeSeparator are not set here, so they keep the TFormatSettings defaults. The
// date masks below expect those to come out as "/" and ":".
TFormatSettings Settings(const char* thousands = ",", const char* decimal = ".") {
    TFormatSettings s;
    s.ThousandSeparator = thousands;
    s.DecimalSeparator = decimal;
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const longMonths[12] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    // Sunday sits at index 0, while DayOfWeek reports it as 1.
    static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const longDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = months[i];
        s.LongMonthNames[i] = longMonths[i];
    }
    for (int i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = days[i];
        s.LongDayNames[i] = longDays[i];
    }
    return s;
}

TEST(FormatFloat, Masks) {
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    };
    // Sections separated by semicolons serve positive, negative and zero values. A negative
    // section gets the magnitude, so -1234 with (#,##0) gives "(1,234)" without a minus sign. The
    // 1.005 row needs rounding on the decimal digits: the nearest double lies slightly below
    // 1.005, and rounding its exact value would give "1.00".
    const Case cases[] = {
        {"###,###,###,##0", 0, "0"},
        {"###,###,###,##0", 999, "999"},
        {"###,###,###,##0", 1234, "1,234"},
        {"###,###,###,##0", 1234567, "1,234,567"},
        {"###,###,###,##0", 2147483647, "2,147,483,647"},
        {"###,###,###,##0", -1234, "-1,234"},
        {"###,###,###,##0", -2147483648.0, "-2,147,483,648"},
        {"###,###,###,##0", 1234.5, "1,235"},  // half away from zero
        {"###,###,###,##0", -1234.5, "-1,235"},
        {"###,###,###,##0", -0.4, "0"},       // never "-0"
        {"#,##0", 123456789, "123,456,789"},  // digits beyond the placeholders
        {"0", 2.5, "3"},
        {"0", 0.5, "1"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 3, "3.00"},
        {"#.##", 0.5, ".5"},
        {"#.##", 2, "2"},
        {"0.0#", 1.25, "1.25"},
        {"0.0#", 1.2, "1.2"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"##-##", 1234, "12-34"},
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"0 'KB'", 12, "12 KB"},
        {"#,##0;(#,##0)", -1234, "(1,234)"},
        {"#,##0;(#,##0)", 1234, "1,234"},
        {"#,##0;(#,##0);'zero'", 0, "zero"},
        {"#,##0;;'zero'", -5, "-5"},       // an empty negative section uses the first
        {"0.0;-0.0;'nil'", -0.04, "nil"},  // rounds to zero: the zero section
        {"#,##0", 1e15, "1,000,000,000,000,000"},
    };
    const TFormatSettings s = Settings();
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.mask, c.value, s), c.expected) << c.mask << " " << c.value;
}

TEST(FormatFloat, UsesTheSettingsSeparators) {
    // The comma and point in the mask are placeholders; the characters written come from the
    // settings, here swapped.
    EXPECT_EQ(FormatFloat("#,##0.00", -1234567.891, Settings(".", ",")), "-1.234.567,89");
    EXPECT_EQ(FormatFloat("#,##0.00", -1234567.891, Settings()), "-1,234,567.89");
    // The separator may be longer than one byte: this one is the three-byte UTF-8 form of U+202F.
    // The expected literal is split because the digits after \xAF would otherwise be read as part
    // of the hex escape.
    EXPECT_EQ(FormatFloat("###,###,###,##0", 1234567, Settings("\xE2\x80\xAF")),
              "1\xE2\x80\xAF"
              "234\xE2\x80\xAF"
              "567");
    // The global settings are the ones the two-argument form uses.
    TFormatSettings saved = host::FormatSettings();
    host::FormatSettings().ThousandSeparator = "'";
    EXPECT_EQ(FormatFloat("#,##0", 9876543), "9'876'543");
    // EXPECT_EQ does not leave the test on a mismatch, so the restore also runs after a failed
    // comparison and later tests see the old separator.
    host::FormatSettings() = saved;
}

// de_DE groups with '.' and writes dates with '.'.
TEST(FormatSettings, FollowTheLocale) {
    // Declared outside the block so the results outlive the guard and are compared after its scope
    // ends.
    TFormatSettings s;
    std::string underGerman, general;
    {
        testsupport::LocaleGuard german("de_DE.UTF-8");
        ASSERT_TRUE(german.Active()) << german.Error();
        s = TFormatSettings::FromLocale();
        // Digits come out the same whatever the C library's own numeric locale is.
        underGerman = FormatFloat("#,##0.00", 1234.5, Settings());
        // An empty mask selects a general form, which still has to use the point from the settings
        // while the German locale is active.
        general = FormatFloat("", 0.25, Settings());
    }
    EXPECT_EQ(underGerman, "1,234.50");
    EXPECT_EQ(general, "0.25");

    EXPECT_EQ(s.ThousandSeparator, ".");
    EXPECT_EQ(s.DecimalSeparator, ",");
    EXPECT_EQ(s.DateSeparator, ".");
    EXPECT_EQ(s.TimeSeparator, ":");
    // Month arrays count from zero, so index 2 is March; the bytes C3 A4 are "ä" in UTF-8.
    EXPECT_EQ(s.LongMonthNames[2], "M\xC3\xA4rz");
    EXPECT_EQ(FormatFloat("###,###,###,##0", -1234567, s), "-1.234.567");
}

// The C locale defines an empty thousands separator, so the comma expected here has to be supplied
// by FromLocale itself.
TEST(FormatSettings, CLocaleFallsBackToComma) {
    TFormatSettings s;
    {
        testsupport::LocaleGuard plain("C");
        s = TFormatSettings::FromLocale();
    }
    EXPECT_EQ(s.ThousandSeparator, ",");
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(s.DateSeparator, "/");
    EXPECT_EQ(s.TimeSeparator, ":");
    EXPECT_EQ(s.ShortMonthNames[0], "Jan");
    EXPECT_EQ(s.LongDayNames[0], "Sunday");
}

TEST(Dates, EncodeDecodeRoundTrip) {
    // Day 0 is 30 December 1899, which makes 1 January 1900 day 2. Day 36586 lies just past 29
    // February 2000, so it also checks that 2000 counts as a leap year.
    EXPECT_EQ(host::EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(host::EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(host::EncodeDate(2000, 3, 1), 36586);
    int y, m, d, h, n, s, ms;
    // The fraction is the share of a day: 0.75 * 24 gives 18:00.
    host::DecodeDate(36586.75, y, m, d);
    host::DecodeTime(36586.75, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, ms}),
              (std::vector<int>{2000, 3, 1, 18, 0, 0, 0}));
    // Before the epoch the fraction still counts from midnight.
    host::DecodeDate(-1.25, y, m, d);
    // The whole part is cut toward zero and the fraction's sign dropped: -1.25 is day -1, 29
    // December 1899, plus 0.25 of a day, 06:00. Rounding down to -2 would give the wrong day.
    host::DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
    EXPECT_EQ(host::DayOfWeek(host::EncodeDate(1999, 3, 7)), 1);  // a Sunday
    EXPECT_THROW(host::EncodeDate(1999, 2, 29), host::EConvertError);
    EXPECT_THROW(host::EncodeTime(24, 0, 0, 0), host::EConvertError);
    // A value that is no date at all is refused, not decoded into nonsense.
    for (double bad : {1e300, -1e300, std::nan(""), 2958466.0, -693595.0}) {
        // 2958466 is the day after 31 December 9999, and -693595 falls before year 1. NaN makes
        // every ordered comparison false, so a test for "below minimum or above maximum" alone
        // would let it through.
        EXPECT_THROW(host::DecodeDate(bad, y, m, d), host::EConvertError) << bad;
        EXPECT_THROW(FormatDateTime("yyyy", bad, Settings()), host::EConvertError) << bad;
    }
    // The upper limit applies to the day, so a time late on the last day is still accepted.
    host::DecodeDate(host::EncodeDate(9999, 12, 31) + 0.999, y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{9999, 12, 31}));
}

TEST(FileDates, PackAndUnpack) {
    // 7 March 1999 14:05:09: seconds are kept at two-second resolution.
    const host::TDateTime t = host::EncodeDate(1999, 3, 7) + host::EncodeTime(14, 5, 9, 0);
    const int32_t packed = host::DateTimeToFileDate(t);
    // The high 16 bits hold year minus 1980, month and day; the low 16 hold hour, minute and half
    // the seconds. Here 1999 is stored as 19 and 9 seconds as 4, which unpacks to 8.
    EXPECT_EQ(static_cast<uint32_t>(packed),
              ((19u << 9 | 3u << 5 | 7u) << 16) | (14u << 11 | 5u << 5 | 4u));
    EXPECT_EQ(FormatDateTime("mm/dd/yyyy hh:mm:ss", host::FileDateToDateTime(packed), Settings()),
              "03/07/1999 14:05:08");

    // Dates outside the packed range are clamped, not refused. Seven year bits reach 1980 + 127 =
    // 2107, and the last storable second is 29 * 2 = 58.
    const int32_t first = host::PackFileDate(1980, 1, 1, 0, 0, 0);
    EXPECT_EQ(host::DateTimeToFileDate(host::EncodeDate(1970, 6, 1)), first);
    EXPECT_EQ(host::DateTimeToFileDate(host::EncodeDate(2200, 1, 1)),
              host::PackFileDate(2107, 12, 31, 23, 59, 58));
    EXPECT_EQ(host::FileDateToDateTime(host::PackFileDate(2107, 12, 31, 23, 59, 58)),
              host::EncodeDate(2107, 12, 31) + host::EncodeTime(23, 59, 58, 0));

    // Apart from 0, which has neither month nor day, each value breaks one field and keeps the
    // others valid. In 0x0021077E the low five bits are 30, meaning second 60.
    for (uint32_t invalid : {0u, 0x00200000u /* day 0 */, 0x00010000u /* month 0 */,
                             0x005E0000u /* 30 February 1980 */, 0x0021C000u /* hour 24 */,
                             0x0021077Eu /* minute 59, second 60 */})
        EXPECT_THROW(host::FileDateToDateTime(static_cast<int32_t>(invalid)), host::EConvertError)
            << std::hex << invalid;
}

TEST(FormatDateTime, MaskLanguage) {
    // Sunday 7 March 1999, 14:05:09.045
    const host::TDateTime t = host::EncodeDate(1999, 3, 7) + host::EncodeTime(14, 5, 9, 45);
    struct Case {
        const char* mask;
        const char* expected;
    };
    // "mm" means minutes when the nearest specifier before it is an hour, otherwise month. An
    // am/pm marker switches the hour to twelve-hour form even though it stands later in the mask,
    // so 14 becomes "02". Characters that are no specifier, such as the brackets, are copied
    // through.
    const Case cases[] = {
        {"mm/dd/yyyy hh:mm:ss", "03/07/1999 14:05:09"},
        {"m/d/yy h:m:s", "3/7/99 14:5:9"},
        {"hh:mm", "14:05"},
        {"hh mm", "14 05"},  // literals aside, still minutes
        {"hh'h'mm", "14h05"},
        {"hh dd mm", "14 07 03"},  // the nearest specifier is dd: month
        {"mm hh", "03 14"},
        {"hh:nn:ss.zzz", "14:05:09.045"},
        {"z", "45"},
        {"mmm mmmm", "Mar March"},
        {"ddd dddd", "Sun Sunday"},
        {"hh:mm am/pm", "02:05 pm"},
        {"h:mm AM/PM", "2:05 PM"},
        {"h a/p", "2 p"},
        {"h ampm", "2 PM"},
        {"YYYY-MM-DD", "1999-03-07"},
        {"\"on\" dddd", "on Sunday"},
        {"'yyyy' yyyy", "yyyy 1999"},
        {"[yyyy] #", "[1999] #"},
    };
    const TFormatSettings s = Settings();
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.mask, t, s), c.expected) << c.mask;

    TFormatSettings dots = Settings();
    dots.DateSeparator = ".";
    dots.TimeSeparator = "-";
    // A mask written again takes the separators of each call, whatever the call before used.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:mm", t, s), "07/03/1999 14:05");
    // "/" and ":" in a mask stand for the separators in the settings, so the same mask gives
    // different punctuation here.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:mm", t, dots), "07.03.1999 14-05");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:mm", t, s), "07/03/1999 14:05");
    const host::TDateTime midnight = host::EncodeDate(2001, 1, 2);
    // Hour 0 is written as 12 on the twelve-hour clock.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", midnight, s), "12:00 am");
}

}  // namespace
