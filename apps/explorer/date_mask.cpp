#include "date_mask.h"

#include <array>

#include "rtl/format.h"

namespace explorer {

std::optional<std::string> DateMaskProblem(const std::string& mask) {
    if (mask.empty()) return "The date mask is empty";
    // Every field differs between these moments: year, month, day, weekday, hour, half of the
    // day, minute, second and millisecond. A mask with any field formats them differently.
    static const std::array<host::TDateTime, 2> moments{
        host::EncodeDate(2001, 2, 3) + host::EncodeTime(4, 5, 6, 7),        // a Saturday, AM
        host::EncodeDate(2012, 11, 25) + host::EncodeTime(16, 37, 49, 512)  // a Sunday, PM
    };
    try {
        if (host::FormatDateTime(mask, moments[0]) != host::FormatDateTime(mask, moments[1]))
            return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("The date mask cannot be used: ") + e.what();
    }
    return "The date mask shows no date or time field";
}

const char* DateMaskHelp() {
    return "Date mask of the Modified column:\n"
           "  d dd ddd dddd   day, day with zero, short and long weekday\n"
           "  m mm mmm mmmm   month, month with zero, short and long name\n"
           "  yy yyyy         year with two or four digits\n"
           "  h hh            hour; m mm right after an hour are minutes\n"
           "  n nn  s ss  z zzz   minutes, seconds, milliseconds\n"
           "  am/pm a/p ampm  twelve-hour clock with its marker\n"
           "  / :             the locale's date and time separators\n"
           "  \"...\" '...'     literal text; other characters print as they stand\n"
           "Example: yyyy-mm-dd hh:nn";
}

}  // namespace explorer
