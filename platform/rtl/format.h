#pragma once
// Number and date formatting by the user's locale, through one settings object.
#include <cstdint>

#include "rtl/strings.h"

namespace host {

struct TFormatSettings {
    String ThousandSeparator = ",";  // a comma where the locale defines none
    String DecimalSeparator = ".";
    String DateSeparator = "/";
    String TimeSeparator = ":";
    String ShortMonthNames[12];
    String LongMonthNames[12];
    String ShortDayNames[7];  // Sunday first
    String LongDayNames[7];
    String TimeAMString = "AM";
    String TimePMString = "PM";

    static TFormatSettings FromLocale();  // the user's locale (LC_NUMERIC, LC_TIME)
};

// The process's settings, initialised from the user's locale on first use; applications and
// tests may change them.
TFormatSettings& FormatSettings();

// Masks of '#', '0', ',', '.', sections separated by ';' and quoted literals. A ',' in the mask
// groups the integer part by thousands with the settings' separator.
String FormatFloat(const String& Format, double Value);
String FormatFloat(const String& Format, double Value, const TFormatSettings& Settings);

// Days since 30 December 1899, the fraction the time of day.
using TDateTime = double;

TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
void DecodeDate(TDateTime D, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec);
int DayOfWeek(TDateTime D);  // 1 = Sunday

// Packed local date and time (as in TSearchRec::Time) to a date-time and back.
TDateTime FileDateToDateTime(int32_t FileDate);
// An invalid packed value (month 0, 30 February, hour 24 ...) raises EConvertError. Dates before
// 1980 pack as 1 January 1980 00:00:00, dates after 2107 as 31 December 2107 23:59:58; seconds
// are rounded down to even.
int32_t DateTimeToFileDate(TDateTime DateTime);
int32_t PackFileDate(int Year, int Month, int Day, int Hour, int Min, int Sec);

// d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm a/p ampm, "..." and '...'
// literals, '/' and ':' as the settings' date and time separators. "m"/"mm" right after an
// "h"/"hh" (separators aside) means minutes. Other characters print as they stand.
String FormatDateTime(const String& Format, TDateTime DateTime);
String FormatDateTime(const String& Format, TDateTime DateTime, const TFormatSettings& Settings);

}  // namespace host
