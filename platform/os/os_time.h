// The operating-system side of the time family: the clock, the system's time
// zone and the user's regional time settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace zorvplatform::os {

// The current UTC time as 100 ns ticks since 1601-01-01 (CLOCK_REALTIME).
std::uint64_t NowTicks();

// Where TZ and TZDIR were last found in the environment (one per thread).
struct ZoneVariablesCache {
  char** array = nullptr;
  std::size_t count = 0;
  const char* last = nullptr;
  std::size_t tzIndex = 0;
  const char* tzEntry = nullptr;
  std::size_t tzdirIndex = 0;
  const char* tzdirEntry = nullptr;
};

// The values of TZ and TZDIR (null when unset); the pointers stay valid
// until the environment changes. While the environment's array, its length,
// its last entry and the entries of the two variables are where `cache`
// found them, they are read from there without a scan: setenv, putenv,
// unsetenv and clearenv each change one of these (applications may replace
// the array but not edit it in place). The values themselves are read
// afresh, so a string given to putenv and edited later is seen too.
void ZoneVariables(ZoneVariablesCache& cache, const char*& tz, const char*& tzdir);

// The wall clock in whole seconds (time(), the cheapest clock there is), for
// rate-limiting checks on every call.
std::int64_t WallClockSeconds();

// What tells one version of a file from another: device, inode, size,
// modification and status-change times (symbolic links followed). `exists`
// is false when the file cannot be examined; `regular` tells a regular file
// (one that reading cannot block on) from a directory, FIFO or device.
struct FileIdentity {
  bool exists = false;
  bool regular = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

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
