/*
 * Constant tables of English month and weekday names, short and long, indexed from zero and ready
 * at compile time.
 */
#pragma once
// The names the formatting settings fall back on where the locale names none.

namespace host::english {

// January is at 0, so a month number from 1 to 12 needs one subtracted.
inline constexpr const char* kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* kLongMonths[12] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
// Sunday is at 0, as in tm_wday.
inline constexpr const char* kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr const char* kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};

}  // namespace host::english
