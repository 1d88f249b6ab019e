// The regional "intl" values that a locale's date and time formats imply.
#pragma once

#include <map>
#include <string>

namespace zorvplatform::os::linux_backend {

// The values (UTF-8, keyed "iDate", "iTime", "iTLZero", "sDate", "sTime",
// "sShortDate", "s1159", "s2359") derived from a locale's date format, time
// format, 12-hour time format and designators (nl_langinfo's D_FMT, T_FMT,
// T_FMT_AMPM, AM_STR, PM_STR). A key whose value the formats do not
// determine is left out.
std::map<std::string, std::string> IntlValuesFromFormats(const std::string& dateFormat,
                                                         const std::string& timeFormat,
                                                         const std::string& timeFormat12,
                                                         const std::string& am, const std::string& pm);

}  // namespace zorvplatform::os::linux_backend
