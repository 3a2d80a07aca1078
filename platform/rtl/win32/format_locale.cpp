// The settings from the user's locale through GetLocaleInfoA.
#include <windows.h>

#include "rtl/english_names.h"
#include "rtl/format.h"

namespace host {

namespace {

// The length counts the terminating zero, so 1 is an empty value and 0 a failure, such as text too
// long for the buffer. Both give the fallback.
String LocaleInfoOr(LCTYPE item, const char* fallback) {
    char text[128];
    const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, sizeof text);
    return length > 1 ? String(text, static_cast<size_t>(length - 1)) : String(fallback);
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale() {
    TFormatSettings s;
    s.ThousandSeparator = LocaleInfoOr(LOCALE_STHOUSAND, ",");
    s.DecimalSeparator = LocaleInfoOr(LOCALE_SDECIMAL, ".");
    s.DateSeparator = LocaleInfoOr(LOCALE_SDATE, "/");
    s.TimeSeparator = LocaleInfoOr(LOCALE_STIME, ":");
    // Adding i works because the twelve month constants are consecutive, January first.
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = LocaleInfoOr(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + i),
                                            english::kShortMonths[i]);
        s.LongMonthNames[i] =
            LocaleInfoOr(static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + i), english::kLongMonths[i]);
    }
    // The system's day names start on Monday (DAYNAME1); the settings' on Sunday.
    for (int i = 0; i < 7; ++i) {
        // Sunday, i = 0, gets offset 6, the system's seventh day; Monday, i = 1, gets offset 0.
        // The fallback tables are indexed by i itself, without the shift.
        const LCTYPE offset = static_cast<LCTYPE>((i + 6) % 7);
        s.ShortDayNames[i] = LocaleInfoOr(LOCALE_SABBREVDAYNAME1 + offset, english::kShortDays[i]);
        s.LongDayNames[i] = LocaleInfoOr(LOCALE_SDAYNAME1 + offset, english::kLongDays[i]);
    }
    s.TimeAMString = LocaleInfoOr(LOCALE_S1159, "AM");
    s.TimePMString = LocaleInfoOr(LOCALE_S2359, "PM");
    return s;
}

}  // namespace host
