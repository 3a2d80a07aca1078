/*
 * Turns numbers and date-times into text by mask, and converts between date-times, calendar fields
 * and packed 32-bit file dates. A mask is first compiled into a small structure kept per thread,
 * so repeated calls with one mask skip the parsing. Separators and names come from the settings at
 * writing time, which lets a cached mask stay valid when the settings change. Numbers are rounded
 * as decimal digit strings before being laid into the mask's placeholders. Date-times are split
 * into whole days and milliseconds, and both decoding and formatting work from that split, so they
 * agree on rounding.
 */
#include "rtl/format.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rtl/calendar.h"
#include "rtl/exceptions.h"

namespace host {

TFormatSettings& FormatSettings() {
    // Built on the first call and kept for the life of the process, so a later change of the C
    // locale is not picked up. The reference is writable, and changes made through it apply to
    // later calls that use the default settings.
    static TFormatSettings settings = TFormatSettings::FromLocale();
    return settings;
}

// ---- FormatFloat ----

namespace {

// Appends the decimal digits of value, with leading zeros up to width; no digit for 0 at
// width 0.
void AppendDecimal(String& out, uint64_t value, int width) {
    // Room for the 20 digits of the largest uint64_t; width must not exceed 24, since the padding
    // loop does not check the start of the buffer.
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Digits come out units first, so the buffer is filled from its end backwards. Zero skips this
    // loop, and only the padding can then write a digit: 0 at width 2 gives "00".
    while (value > 0) {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    while (end - p < width) *--p = '0';
    out.append(p, end);
}

// One section of a number mask, parsed.
struct TNumberMask {
    String Text;            // the section as written
    int IntegerDigits = 0;  // '#' and '0' before the decimal point
    // Integer digits from the first '0' to the point: 1 for "#,##0", 4 for "0###". Shorter numbers
    // are padded with zeros to this length.
    int MinIntegerDigits = 0;
    int FractionDigits = 0;
    // Position of the last '0' after the point: 1 for "0.0#". Trailing zeros beyond it are dropped
    // when the number is written.
    int MinFractionDigits = 0;
    // Set by a ',' anywhere outside quotes; its place in the mask does not matter.
    bool Grouping = false;
};

// Splits a mask into its sections at ';' outside quotes.
int SplitSections(const String& format, String sections[3]) {
    // The quotes stay in the section text, because the later passes need them to recognise
    // literals. An unclosed quote runs to the end of the mask.
    int count = 0;
    String current;
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            // The closing quote must be the same character, so a double-quoted literal may contain
            // an apostrophe and the reverse.
            quote = c;
        } else if (c == ';' && count < 2) {
            // At most two splits are made, which keeps count within the three-element array; a
            // further ';' stays in the third section as plain text.
            sections[count++] = current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections[count++] = current;
    return count;
}

// Counts the placeholders without writing anything; ApplyNumberMask walks the same text again and
// must treat quotes and the point in the same way, or its digit positions will not match these
// counts. For "#,##0.0#" the result is 4 integer digits (at least 1), 2 fraction digits (at least
// 1) and grouping.
TNumberMask ParseNumberMask(const String& text) {
    TNumberMask m;
    m.Text = text;
    bool afterPoint = false;
    int firstZero = -1;  // index among the integer placeholders
    int lastFractionZero = 0;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case '.':
                afterPoint = true;
                break;
            case ',':
                m.Grouping = true;
                break;
            case '0':
            case '#':
                if (afterPoint) {
                    ++m.FractionDigits;
                    if (c == '0') lastFractionZero = m.FractionDigits;
                } else {
                    if (c == '0' && firstZero < 0) firstZero = m.IntegerDigits;
                    ++m.IntegerDigits;
                }
                break;
            default:
                break;
        }
    }
    // In "#,##0" the first '0' has index 3 of 4 placeholders, giving a minimum of 1. Without a '0'
    // the minimum is 0, so 0.5 under "#.0" has no leading zero.
    m.MinIntegerDigits = firstZero < 0 ? 0 : m.IntegerDigits - firstZero;
    m.MinFractionDigits = lastFractionZero;
    return m;
}

// The digits of |value| rounded half away from zero to fractionDigits decimals, taken from
// its 15 significant digits (the precision a double holds): integer and fraction digits.
void RoundedDigits(double value, int fractionDigits, String& integerPart, String& fractionPart) {
    // A whole number below 10^15 is exact in a double and needs no rounding (file sizes).
    const double magnitude = std::fabs(value);
    // Zero takes this path too and leaves integerPart empty, which is the form AllZero expects; a
    // zero in front of the point is added later from the mask's minimum.
    if (magnitude < 1e15 && std::trunc(magnitude) == magnitude) {
        integerPart.clear();
        AppendDecimal(integerPart, static_cast<uint64_t>(magnitude), 0);
        fractionPart.assign(static_cast<size_t>(fractionDigits), '0');
        return;
    }
    // to_chars writes "d.ddddddddddddddde[+-]xx" whatever the C locale says.
    char buffer[64];
    // Precision 14 gives one digit before the point and 14 after it. The end passed in leaves one
    // byte free, because to_chars writes no terminator and strchr and atoi below need one.
    const std::to_chars_result written = std::to_chars(
        buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific, 14);
    *written.ptr = '\0';
    // Collects the 15 digits without the point. For 1234.565 they are "123456500000000" with
    // exponent 3, so pointAt is 4.
    String digits;
    digits += buffer[0];
    digits.append(buffer + 2, 14);
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // value = 0.digits * 10^(exponent + 1)
    int pointAt = exponent + 1;  // digits before the decimal point
    // Number of leading digits that survive the rounding. 1234.565 at 2 decimals keeps 6, and the
    // digit at index 6 is '5', so "123456" becomes "123457" and the result is 1234 and 57.
    int keep = pointAt + fractionDigits;
    // The value is less than a tenth of the last decimal shown, so it rounds to zero: 0.0004 at 2
    // decimals has pointAt -3 and keep -1. When keep is exactly 0 the branch below still decides:
    // 0.005 rounds up to 0.01.
    if (keep < 0) {
        digits = "0";
        pointAt = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        bool roundUp = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (roundUp) {
            // Carries through trailing nines: 9.996 at 2 decimals keeps "999", which turns into
            // "000" with the carry left over.
            int i = keep - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
                digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0)
                ++digits[static_cast<size_t>(i)];
            else {
                // The carry went past the first digit, so a new leading 1 moves the point one
                // place right: "000" becomes "1000" with pointAt 2, that is 10.00. This also
                // handles keep 0, where no digits are left to increment.
                digits.insert(digits.begin(), '1');
                ++pointAt;
            }
        }
    }
    // A value below 0.1 needs zeros between the point and its first digit. For 0.05 pointAt is -1,
    // so one zero goes in front and everything belongs to the fraction.
    if (pointAt <= 0) {
        digits.insert(0, static_cast<size_t>(-pointAt), '0');
        pointAt = 0;
    }
    // Beyond the 15 significant digits large numbers are filled with zeros: 1e20 has pointAt 21
    // and gets six.
    if (static_cast<int>(digits.size()) < pointAt)
        digits.append(static_cast<size_t>(pointAt) - digits.size(), '0');
    integerPart = digits.substr(0, static_cast<size_t>(pointAt));
    fractionPart = digits.substr(static_cast<size_t>(pointAt));
    fractionPart.resize(static_cast<size_t>(fractionDigits), '0');
    // Leading zeros are removed so that an integer part of zero is the empty string. AllZero and
    // the padding in ApplyNumberMask rely on this.
    size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == String::npos ? String() : integerPart.substr(firstNonZero);
}

// Relies on RoundedDigits having stripped the integer part; an integerPart of "0" would not count
// as zero here.
bool AllZero(const String& integerPart, const String& fractionPart) {
    return integerPart.empty() && fractionPart.find_first_not_of('0') == String::npos;
}

// Writes the digits into the section's placeholders; literals stay where they stand. Excess
// integer digits go at the first placeholder.
String ApplyNumberMask(const TNumberMask& m, String integerPart, String fractionPart, bool minus,
                       const TFormatSettings& settings) {
    // Padding comes before length is taken, so added zeros are grouped like other digits: 5 under
    // "0,000" gives "0,005".
    if (static_cast<int>(integerPart.size()) < m.MinIntegerDigits)
        integerPart.insert(0, static_cast<size_t>(m.MinIntegerDigits) - integerPart.size(), '0');
    // RoundedDigits fills the fraction to the full mask width; the optional zeros go here. Under
    // "0.0#" the value 1.5 arrives as "50" and leaves as "5".
    while (static_cast<int>(fractionPart.size()) > m.MinFractionDigits && !fractionPart.empty() &&
           fractionPart.back() == '0')
        fractionPart.pop_back();

    String out;
    if (minus) out += '-';
    const int length = static_cast<int>(integerPart.size());
    // The separator follows a digit whose distance from the units is a multiple of 3, so none is
    // written after the units digit itself. In 1234567 it follows the digits at positions 6 and 3,
    // giving 1,234,567.
    auto emitDigit = [&](int position) {  // position counted from the units digit
        out += integerPart[static_cast<size_t>(length - 1 - position)];
        if (m.Grouping && position > 0 && position % 3 == 0) out += settings.ThousandSeparator;
    };
    int integerSeen = 0;
    int fractionSeen = 0;
    bool afterPoint = false;
    char quote = 0;
    for (char c : m.Text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case ',':
                break;
            case '.':
                if (!afterPoint) {
                    afterPoint = true;
                    // With no fraction digits left the separator is dropped as well, so 2 under
                    // "0.##" gives "2", not "2.".
                    if (!fractionPart.empty()) out += settings.DecimalSeparator;
                } else {
                    out += c;
                }
                break;
            case '0':
            case '#':
                if (afterPoint) {
                    if (fractionSeen < static_cast<int>(fractionPart.size()))
                        out += fractionPart[static_cast<size_t>(fractionSeen)];
                    ++fractionSeen;
                } else {
                    // Position of this placeholder counted from the units. "#,##0" starts at 3, so
                    // for 1234567 the first placeholder writes positions 6 to 4 before its own.
                    int position = m.IntegerDigits - 1 - integerSeen;
                    if (integerSeen == 0)
                        for (int p = length - 1; p > position; --p) emitDigit(p);
                    // A placeholder to the left of the number's first digit writes nothing;
                    // required zeros are already part of integerPart.
                    if (position < length) emitDigit(position);
                    ++integerSeen;
                }
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// A mask's sections, parsed; the settings apply only when a number is written.
struct TNumberFormat {
    int Count = 0;
    TNumberMask Sections[3];
};

// The compiled form of the mask used last on this thread, one for each kind of mask: a listing
// writes every row with the same mask.
template <class T, T (*Compile)(const String&)>
const T& LastCompiled(const String& text) {
    // Thread-local storage avoids locking. The returned reference points into it and holds only
    // until the next call on this thread for the same kind of mask with different text, so callers
    // must not keep it.
    thread_local String cachedText;
    thread_local T cached;
    thread_local bool filled = false;
    // The flag is needed because an empty mask would equal the initial cachedText and return a
    // value that was never compiled.
    if (!filled || cachedText != text) {
        cached = Compile(text);
        cachedText = text;
        filled = true;
    }
    return cached;
}

TNumberFormat CompileNumberFormat(const String& text) {
    TNumberFormat format;
    String sections[3];
    format.Count = SplitSections(text, sections);
    // Sections the mask does not give are parsed as empty text, which FormatFloat checks before
    // choosing one.
    for (int i = 0; i < 3; ++i) format.Sections[i] = ParseNumberMask(sections[i]);
    return format;
}

// Used for an empty mask: up to 15 significant digits, with an exponent when the size calls for
// it. to_chars writes '.' regardless of locale, so the settings' separator is put in afterwards.
String GeneralFormat(double value, const TFormatSettings& settings) {
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    String out(buffer, written.ptr);
    size_t point = out.find('.');
    if (point != String::npos) out.replace(point, 1, settings.DecimalSeparator);
    return out;
}

}  // namespace

String FormatFloat(const String& Format, double Value) {
    return FormatFloat(Format, Value, FormatSettings());
}

String FormatFloat(const String& Format, double Value, const TFormatSettings& Settings) {
    // These come first because RoundedDigits expects a finite value: the text for NaN or infinity
    // has no exponent to find.
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Format.empty()) return GeneralFormat(Value, Settings);

    const TNumberFormat& format = LastCompiled<TNumberFormat, CompileNumberFormat>(Format);
    // With "0.00;(0.00)" the value -5 gives "(5.00)". An empty second section, as in "0;;-", falls
    // back to the first one with a minus sign.
    bool negative = Value < 0;
    // The negative section, when given, is written without a minus sign.
    bool useNegativeSection = negative && format.Count >= 2 && !format.Sections[1].Text.empty();
    const TNumberMask* mask = &format.Sections[useNegativeSection ? 1 : 0];
    String integerPart, fractionPart;
    RoundedDigits(Value, mask->FractionDigits, integerPart, fractionPart);
    if (AllZero(integerPart, fractionPart)) {
        // A value that rounds to zero shows as zero, never "-0".
        if (format.Count >= 3 && !format.Sections[2].Text.empty()) {
            // The test is on the rounded digits, so 0.001 under "0.00;;none" uses this section
            // too. The digits are made again because this section may have a different number of
            // decimals.
            mask = &format.Sections[2];
            RoundedDigits(0, mask->FractionDigits, integerPart, fractionPart);
        }
        negative = false;
    }
    return ApplyNumberMask(*mask, std::move(integerPart), std::move(fractionPart),
                           negative && !useNegativeSection, Settings);
}

// ---- dates ----

namespace {

// The date-time value of 1 January 1970. Adding or subtracting it converts between date-time days
// and the day numbers of the calendar functions.
constexpr int kDaysFrom1899To1970 = 25569;
constexpr long long kMSecsPerDay = 86400000;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must already be known to be 1 to 12, as it indexes the table; callers test the month
// earlier in the same condition.
int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

using calendar::CivilFromDays;
using calendar::DaysFromCivil;

// The whole days and the milliseconds into the day of a date-time. Before 30 December 1899 the
// fraction still counts forward from midnight (-1.25 is 29 December 1899, 06:00).
void SplitDateTime(TDateTime d, long long& days, long long& msecs) {
    // 1 January 0001 to 31 December 9999; anything else (NaN included) is no date.
    if (!(d >= -693594.0 && d < 2958466.0)) {
        // The range test is written as a negation because NaN fails both comparisons; testing for
        // "below or above" would let it through to the integer conversion.
        char message[64];
        std::snprintf(message, sizeof message, "invalid date-time value %g", d);
        throw EConvertError(message);
    }
    double whole = std::trunc(d);
    days = static_cast<long long>(whole);
    // The fraction is taken as an absolute value, so the time of day is not negative for dates
    // before the epoch either.
    msecs = std::llround(std::fabs(d - whole) * kMSecsPerDay);
    // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes day 2 at
    // midnight, not hour 24.
    if (msecs >= kMSecsPerDay) {
        msecs -= kMSecsPerDay;
        days += d >= 0 ? 1 : -1;
    }
}

}  // namespace

TDateTime EncodeDate(int Year, int Month, int Day) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth(Year, Month)) {
        char message[80];
        std::snprintf(message, sizeof message, "invalid date %04d-%02d-%02d", Year, Month, Day);
        throw EConvertError(message);
    }
    return static_cast<double>(
        DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
        kDaysFrom1899To1970);
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
        MSec > 999) {
        char message[80];
        std::snprintf(message, sizeof message, "invalid time %02d:%02d:%02d.%03d", Hour, Min, Sec,
                      MSec);
        throw EConvertError(message);
    }
    // Dividing by the milliseconds of a day gives a fraction from 0 to just under 1: 18:00 is
    // 64800000 / 86400000 = 0.75. Adding it to an EncodeDate result keeps the same day for dates
    // from the epoch on.
    return static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / kMSecsPerDay;
}

void DecodeDate(TDateTime D, int& Year, int& Month, int& Day) {
    long long days, msecs;
    SplitDateTime(D, days, msecs);
    CivilFromDays(days - kDaysFrom1899To1970, Year, Month, Day);
}

void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec) {
    long long days, msecs;
    SplitDateTime(D, days, msecs);
    Hour = static_cast<int>(msecs / 3600000);
    Min = static_cast<int>(msecs / 60000 % 60);
    Sec = static_cast<int>(msecs / 1000 % 60);
    MSec = static_cast<int>(msecs % 1000);
}

int DayOfWeek(TDateTime D) {
    long long days, msecs;
    SplitDateTime(D, days, msecs);
    // 30 December 1899 was a Saturday (7).
    long long index = (days + 6) % 7;
    // The C++ remainder takes the sign of the dividend. Day -7 gives -1, corrected to 6, which is
    // Saturday again.
    if (index < 0) index += 7;
    return static_cast<int>(index) + 1;
}

TDateTime FileDateToDateTime(int32_t FileDate) {
    // Made unsigned before shifting, since years from 2044 on set the top bit and a signed shift
    // would spread it into the year.
    const uint32_t packed = static_cast<uint32_t>(FileDate);
    const int date = static_cast<int>(packed >> 16);
    const int time = static_cast<int>(packed & 0xFFFF);
    // The high half holds 7 bits of year since 1980, 4 of month and 5 of day: 0x5A21 is 45, 1, 1,
    // or 1 January 2025. The low half holds 5 bits of hour, 6 of minute and 5 of seconds halved.
    const int year = 1980 + (date >> 9);
    const int month = (date >> 5) & 15;
    const int day = date & 31;
    const int hour = time >> 11;
    const int minute = (time >> 5) & 63;
    const int second = (time & 31) * 2;
    // The bit fields can hold more than a calendar allows, such as month 15, minute 63 or second
    // 62. The month is tested before DaysInMonth uses it as an index.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        char message[64];
        std::snprintf(message, sizeof message, "invalid packed file date 0x%08X", packed);
        throw EConvertError(message);
    }
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

int32_t DateTimeToFileDate(TDateTime DateTime) {
    int year, month, day, hour, minute, second, msec;
    // Both calls split the same value with the same rounding, so a time that rounds up to midnight
    // comes with the next day's date. Milliseconds are dropped.
    DecodeDate(DateTime, year, month, day);
    DecodeTime(DateTime, hour, minute, second, msec);
    return PackFileDate(year, month, day, hour, minute, second);
}

int32_t PackFileDate(int Year, int Month, int Day, int Hour, int Min, int Sec) {
    // Only the year is brought into range here. The other fields must already be valid, because an
    // oversized one would spill into its neighbour's bits.
    if (Year < 1980) return PackFileDate(1980, 1, 1, 0, 0, 0);
    if (Year > 2107) return PackFileDate(2107, 12, 31, 23, 59, 58);
    const uint32_t date = static_cast<uint32_t>(((Year - 1980) << 9) | (Month << 5) | Day);
    const uint32_t time = static_cast<uint32_t>((Hour << 11) | (Min << 5) | (Sec / 2));
    return static_cast<int32_t>((date << 16) | time);
}

// ---- FormatDateTime ----

namespace {

// Touches ASCII letters only and ignores the locale, so bytes of multi-byte characters in a mask
// pass unchanged.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool StartsWithNoCase(const String& s, size_t at, const char* word) {
    // word must be given in lower case, since only the text from s is lowered.
    size_t n = std::strlen(word);
    if (at + n > s.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(s[at + i]) != word[i]) return false;
    return true;
}

// The length of the run of the letter (either case) at s[at], at most max.
size_t RunLength(const String& s, size_t at, size_t max) {
    // Requires at to be inside s. A run longer than max is left for the next call: "ddddd" reads
    // as "dddd" and then "d".
    char letter = LowerAscii(s[at]);
    size_t n = 0;
    while (at + n < s.size() && n < max && LowerAscii(s[at + n]) == letter) ++n;
    return n;
}

// What one piece of a date mask writes.
enum class TDatePart : uint8_t {
    Literal,
    DateSeparator,
    TimeSeparator,
    Day,  // Width digits at least
    ShortDayName,
    LongDayName,
    Month,
    ShortMonthName,
    LongMonthName,
    Year,  // Width 2: the last two digits
    Hour,
    Minute,
    Second,
    MSec,
    AmPm,        // "am"/"pm", or capitals when Upper
    AP,          // "a"/"p", or capitals when Upper
    LocaleAmPm,  // the settings' strings
};

struct TDateStep {
    TDatePart Part;
    uint8_t Width = 0;
    bool Upper = false;
    String Literal;
};

// A date mask read once into the steps that write it; the settings apply only when a date is
// written.
struct TDateMask {
    std::vector<TDateStep> Steps;
    bool TwelveHour = false;
};

TDateMask CompileDateMask(const String& format) {
    TDateMask mask;
    auto add = [&mask](TDatePart part, size_t width = 0) {
        mask.Steps.push_back({part, static_cast<uint8_t>(width), false, {}});
    };
    // Neighbouring literal characters are joined into one step, so " at " costs one append when a
    // date is written.
    auto literal = [&mask](const char* text, size_t length) {
        if (mask.Steps.empty() || mask.Steps.back().Part != TDatePart::Literal)
            mask.Steps.push_back({TDatePart::Literal, 0, false, {}});
        mask.Steps.back().Literal.append(text, length);
    };
    bool lastWasHour = false;  // the nearest specifier before, literals aside, was h or hh
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lower = LowerAscii(c);
        if (c == '"' || c == '\'') {
            // An unclosed quote takes the rest of the mask; i then ends past the size, which stops
            // the loop.
            size_t close = format.find(c, i + 1);
            if (close == String::npos) close = format.size();
            literal(format.data() + i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == '/' || c == ':') {
            add(c == '/' ? TDatePart::DateSeparator : TDatePart::TimeSeparator);
            ++i;
            continue;
        }
        if (lower == 'a') {
            size_t length = StartsWithNoCase(format, i, "am/pm")  ? 5
                            : StartsWithNoCase(format, i, "a/p")  ? 3
                            : StartsWithNoCase(format, i, "ampm") ? 4
                                                                  : 0;
            // An 'a' that starts none of the three markers is an ordinary character, and the scan
            // goes on right after it.
            if (length == 0) {
                literal(&c, 1);
                ++i;
                continue;
            }
            add(length == 5   ? TDatePart::AmPm
                : length == 3 ? TDatePart::AP
                              : TDatePart::LocaleAmPm);
            // The case of the marker's first letter decides for the whole marker: "Am/pm" writes
            // capitals.
            mask.Steps.back().Upper = c == 'A';
            // Applies to the whole mask, including hours read before the marker. That is why the
            // mask is compiled completely before anything is written.
            mask.TwelveHour = true;
            lastWasHour = false;
            i += length;
            continue;
        }
        size_t n = 1;
        switch (lower) {
            case 'd':
                n = RunLength(format, i, 4);
                add(n <= 2   ? TDatePart::Day
                    : n == 3 ? TDatePart::ShortDayName
                             : TDatePart::LongDayName,
                    n);
                lastWasHour = false;
                break;
            case 'm':
                n = RunLength(format, i, 4);
                // In "hh:mm" the ':' leaves lastWasHour set, so mm means minutes. In "hh:nn mm"
                // the n clears it and mm is the month.
                if (n <= 2)
                    add(lastWasHour ? TDatePart::Minute : TDatePart::Month, n);
                else
                    add(n == 3 ? TDatePart::ShortMonthName : TDatePart::LongMonthName);
                lastWasHour = false;
                break;
            case 'y':
                n = RunLength(format, i, 4);
                // One or two letters give a two-digit year, three or four the full year with at
                // least four digits.
                add(TDatePart::Year, n <= 2 ? 2 : 4);
                lastWasHour = false;
                break;
            case 'h':
                n = RunLength(format, i, 2);
                add(TDatePart::Hour, n);
                lastWasHour = true;
                break;
            case 'n':
                n = RunLength(format, i, 2);
                add(TDatePart::Minute, n);
                lastWasHour = false;
                break;
            case 's':
                n = RunLength(format, i, 2);
                add(TDatePart::Second, n);
                lastWasHour = false;
                break;
            case 'z':
                n = RunLength(format, i, 3);
                add(TDatePart::MSec, n == 3 ? 3 : 1);
                if (n == 2) n = 1;  // "zz" is "z" twice
                lastWasHour = false;
                break;
            default:
                literal(&c, 1);
                break;
        }
        i += n;
    }
    return mask;
}

}  // namespace

String FormatDateTime(const String& Format, TDateTime DateTime) {
    return FormatDateTime(Format, DateTime, FormatSettings());
}

String FormatDateTime(const String& Format, TDateTime DateTime, const TFormatSettings& Settings) {
    static const String defaultMask = "mm/dd/yyyy hh:nn:ss";
    const TDateMask& mask =
        LastCompiled<TDateMask, CompileDateMask>(Format.empty() ? defaultMask : Format);
    long long days, msecs;
    // Split once, so the date and the time fields below come from the same rounded value.
    SplitDateTime(DateTime, days, msecs);
    int year, month, day;
    CivilFromDays(days - kDaysFrom1899To1970, year, month, day);
    const int hour = static_cast<int>(msecs / 3600000);
    const int minute = static_cast<int>(msecs / 60000 % 60);
    const int second = static_cast<int>(msecs / 1000 % 60);
    const int msec = static_cast<int>(msecs % 1000);
    // The second remainder keeps the index within 0 to 6 for days before the epoch; day 0 gives 6,
    // Saturday.
    const int weekday = static_cast<int>(((days + 6) % 7 + 7) % 7);  // 0 = Sunday
    // On the 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1. The am/pm steps
    // below use the 24-hour value.
    const int shownHour = mask.TwelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;

    String out;
    out.reserve(32);
    for (const TDateStep& step : mask.Steps) {
        switch (step.Part) {
            case TDatePart::Literal:
                out += step.Literal;
                break;
            case TDatePart::DateSeparator:
                out += Settings.DateSeparator;
                break;
            case TDatePart::TimeSeparator:
                out += Settings.TimeSeparator;
                break;
            case TDatePart::Day:
                AppendDecimal(out, static_cast<uint64_t>(day), step.Width);
                break;
            case TDatePart::ShortDayName:
                out += Settings.ShortDayNames[weekday];
                break;
            case TDatePart::LongDayName:
                out += Settings.LongDayNames[weekday];
                break;
            case TDatePart::Month:
                AppendDecimal(out, static_cast<uint64_t>(month), step.Width);
                break;
            case TDatePart::ShortMonthName:
                out += Settings.ShortMonthNames[month - 1];
                break;
            case TDatePart::LongMonthName:
                out += Settings.LongMonthNames[month - 1];
                break;
            case TDatePart::Year:
                // The width of 2 keeps the leading zero: 2005 gives "05", and 2000 gives "00",
                // where width 0 would write nothing.
                AppendDecimal(out, static_cast<uint64_t>(step.Width == 2 ? year % 100 : year),
                              step.Width);
                break;
            case TDatePart::Hour:
                AppendDecimal(out, static_cast<uint64_t>(shownHour), step.Width);
                break;
            case TDatePart::Minute:
                AppendDecimal(out, static_cast<uint64_t>(minute), step.Width);
                break;
            case TDatePart::Second:
                AppendDecimal(out, static_cast<uint64_t>(second), step.Width);
                break;
            case TDatePart::MSec:
                AppendDecimal(out, static_cast<uint64_t>(msec), step.Width);
                break;
            case TDatePart::AmPm:
                out += hour < 12 ? (step.Upper ? "AM" : "am") : (step.Upper ? "PM" : "pm");
                break;
            case TDatePart::AP:
                out += hour < 12 ? (step.Upper ? 'A' : 'a') : (step.Upper ? 'P' : 'p');
                break;
            case TDatePart::LocaleAmPm:
                out += hour < 12 ? Settings.TimeAMString : Settings.TimePMString;
                break;
        }
    }
    return out;
}

}  // namespace host
