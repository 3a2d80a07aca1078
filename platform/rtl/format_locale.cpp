#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "rtl/english_names.h"
#include "rtl/format.h"

// The settings from the C library's locale (LC_NUMERIC, LC_TIME).
namespace host {

namespace {

// The text between the first two conversions of a strftime format ("%m/%d/%y" -> "/"), or
// fallback when the format has none.
String SeparatorOf(const char* format, const char* fallback) {
    if (!format) return fallback;
    const char* p = std::strchr(format, '%');
    if (!p || !p[1]) return fallback;
    ++p;
    while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#')
        ++p;  // flags and modifiers such as %Ey
    if (!*p) return fallback;
    ++p;  // the conversion letter
    const char* next = std::strchr(p, '%');
    if (!next || next == p) return fallback;
    return String(p, next);
}

String LangInfoOr(nl_item item, const String& fallback) {
    const char* text = nl_langinfo(item);
    return text && *text ? String(text) : fallback;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale() {
    EnsureUserLocale();
    TFormatSettings s;
    const std::lconv* conv = std::localeconv();
    if (conv && conv->thousands_sep && *conv->thousands_sep)
        s.ThousandSeparator = conv->thousands_sep;
    if (conv && conv->decimal_point && *conv->decimal_point)
        s.DecimalSeparator = conv->decimal_point;
    s.DateSeparator = SeparatorOf(nl_langinfo(D_FMT), "/");
    s.TimeSeparator = SeparatorOf(nl_langinfo(T_FMT), ":");
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = LangInfoOr(ABMON_1 + i, english::kShortMonths[i]);
        s.LongMonthNames[i] = LangInfoOr(MON_1 + i, english::kLongMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = LangInfoOr(ABDAY_1 + i, english::kShortDays[i]);
        s.LongDayNames[i] = LangInfoOr(DAY_1 + i, english::kLongDays[i]);
    }
    s.TimeAMString = LangInfoOr(AM_STR, "AM");
    s.TimePMString = LangInfoOr(PM_STR, "PM");
    return s;
}

}  // namespace host
