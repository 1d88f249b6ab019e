// The operating-system side of the time family: the clock, the system's time
// zone and the user's regional time settings.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zorvplatform::os {

// The current UTC time as 100 ns ticks since 1601-01-01 (CLOCK_REALTIME).
std::uint64_t NowTicks();

// The system zone's offset from UTC in seconds (east positive) at a Unix
// time, with the zone's full rule history. The zone is the one TZ names,
// else /etc/localtime; a changed TZ is seen at the next call. False when the
// C library cannot convert the time.
bool SystemZoneOffset(std::int64_t unixSeconds, std::int32_t& offsetSeconds);

// The value of an environment variable; false when it is not set.
bool EnvironmentValue(const char* name, std::string& value);

// The regional "intl" profile values (UTF-8, keyed "iDate", "iTime",
// "iTLZero", "sDate", "sTime", "sShortDate", "s1159", "s2359") that the
// user's LC_TIME locale (LC_ALL, else LC_TIME, else LANG) determines. Empty
// for the C and POSIX locales and for a locale the system does not have.
std::map<std::string, std::string> LocaleIntlValues();

// The derivation behind LocaleIntlValues, from the locale's date format, time
// format, 12-hour time format and designators (nl_langinfo's D_FMT, T_FMT,
// T_FMT_AMPM, AM_STR, PM_STR). A key whose value the formats do not
// determine is left out.
std::map<std::string, std::string> IntlValuesFromFormats(const std::string& dateFormat,
                                                         const std::string& timeFormat,
                                                         const std::string& timeFormat12,
                                                         const std::string& am, const std::string& pm);

}  // namespace zorvplatform::os
