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
    return "<p>Date mask of the Modified column:</p><table>"
           "<tr><td><b>d dd ddd dddd</b></td><td>day, day with zero, short and long "
           "weekday</td></tr>"
           "<tr><td><b>m mm mmm mmmm</b></td><td>month, month with zero, short and long "
           "name</td></tr>"
           "<tr><td><b>yy yyyy</b></td><td>year with two or four digits</td></tr>"
           "<tr><td><b>h hh</b></td><td>hour; m and mm right after an hour are minutes</td></tr>"
           "<tr><td><b>n nn s ss z zzz</b></td><td>minutes, seconds, milliseconds</td></tr>"
           "<tr><td><b>am/pm a/p ampm</b></td><td>twelve-hour clock with its marker</td></tr>"
           "<tr><td><b>/ :</b></td><td>the locale's date and time separators</td></tr>"
           "<tr><td><b>\"...\" '...'</b></td><td>literal text; other characters print as they "
           "stand</td></tr></table><p>Example: yyyy-mm-dd hh:nn</p>";
}

}  // namespace explorer
