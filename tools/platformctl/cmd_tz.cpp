// Time-zone commands: tz list, tz show, tz convert.
#include <cstdio>
#include <vector>

#include "command.h"

namespace platformctl {
namespace {

const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

int List(const Args& args) {
  if (!args.empty()) return UsageError("tz list", "takes no arguments");
  CTimeZone zones;
  std::vector<CString> keys;
  CString current;
  if (!zones.GetTimeZones(keys, current)) {
    std::fprintf(stderr, "tz list: no time zones found\n");
    return kFailure;
  }
  // The data release first, then one zone a line: a marker for the current
  // zone, the key and, after a tab, the display name.
  CString release;
  std::printf("Time-zone data: %s\n",
              zones.GetTimeZoneDataVersion(release) ? Utf8(release).c_str() : "unknown");
  for (const CString& key : keys) {
    CString display;
    zones.GetTimeZoneDisplayName(key, display);
    std::printf("%s %s\t%s\n", key == current ? "*" : " ", Utf8(key).c_str(), Utf8(display).c_str());
  }
  return kOk;
}

void PrintRule(const char* name, const SYSTEMTIME& r) {
  if (r.wMonth == 0) {
    std::printf("%s: none\n", name);
  } else if (r.wYear != 0) {
    std::printf("%s: %04u-%02u-%02u %02u:%02u:%02u.%03u\n", name, r.wYear, r.wMonth, r.wDay, r.wHour,
                r.wMinute, r.wSecond, r.wMilliseconds);
  } else {
    std::printf("%s: month %u, week %u%s, %s, %02u:%02u:%02u.%03u\n", name, r.wMonth, r.wDay,
                r.wDay == 5 ? " (last)" : "", r.wDayOfWeek <= 6 ? kWeekdays[r.wDayOfWeek] : "?", r.wHour,
                r.wMinute, r.wSecond, r.wMilliseconds);
  }
}

int Show(const Args& args) {
  if (args.size() != 1) return UsageError("tz show", "expects one KEY");
  CTimeZone zones;
  const CString key = Wide(args[0]);
  TIME_ZONE_INFORMATION info;
  CString display;
  if (!zones.GetTimeZoneInfo(key, info) || !zones.GetTimeZoneDisplayName(key, display)) {
    std::fprintf(stderr, "tz show: no time zone \"%s\"\n", args[0].c_str());
    return kFailure;
  }
  CString iana, windows;
  zones.GetTimeZoneIanaKey(key, iana);
  zones.GetTimeZoneWindowsKey(key, windows);
  std::printf("Key: %s\nIANA key: %s\nWindows key: %s\nDisplay: %s\n", args[0].c_str(),
              iana.IsEmpty() ? "none" : Utf8(iana).c_str(),
              windows.IsEmpty() ? "none" : Utf8(windows).c_str(), Utf8(display).c_str());
  std::printf("Bias: %d\nStandardBias: %d\nDaylightBias: %d\n", static_cast<int>(info.Bias),
              static_cast<int>(info.StandardBias), static_cast<int>(info.DaylightBias));
  PrintRule("StandardDate", info.StandardDate);
  PrintRule("DaylightDate", info.DaylightDate);
  return kOk;
}

// "YYYY-MM-DD HH:MM[:SS[.mmm]]", with a space or "T" between date and time.
bool ParseTime(const std::string& text, SYSTEMTIME& t) {
  unsigned y, mo, d, h, mi, s = 0, ms = 0;
  char sep;
  int used = 0;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u%c%2u:%2u%n", &y, &mo, &d, &sep, &h, &mi, &used) != 6 ||
      (sep != ' ' && sep != 'T'))
    return false;
  std::string rest = text.substr(static_cast<std::size_t>(used));
  if (!rest.empty()) {
    int more = 0;
    if (std::sscanf(rest.c_str(), ":%2u%n", &s, &more) != 1) return false;
    rest.erase(0, static_cast<std::size_t>(more));
    if (!rest.empty()) {
      if (rest.size() != 4 || std::sscanf(rest.c_str(), ".%3u%n", &ms, &more) != 1 || more != 4) return false;
    }
  }
  t = SYSTEMTIME{static_cast<WORD>(y), static_cast<WORD>(mo), 0,
                 static_cast<WORD>(d), static_cast<WORD>(h),  static_cast<WORD>(mi),
                 static_cast<WORD>(s), static_cast<WORD>(ms)};
  return true;
}

int Convert(const Args& args) {
  bool toUtc = false, useDst = true;
  std::vector<std::string> positional;
  for (const std::string& a : args) {
    if (a == "--to-utc")
      toUtc = true;
    else if (a == "--no-dst")
      useDst = false;
    else
      positional.push_back(a);
  }
  SYSTEMTIME time;
  if (positional.size() != 2) return UsageError("tz convert", "expects KEY and TIME");
  if (!ParseTime(positional[1], time))
    return UsageError("tz convert", "TIME must be YYYY-MM-DD HH:MM[:SS[.mmm]]");
  CTimeZone zones;
  const CString key = Wide(positional[0]);
  bool supportsDst;
  if (!zones.GetTimeZoneSupportsDST(key, supportsDst)) {
    std::fprintf(stderr, "tz convert: no time zone \"%s\"\n", positional[0].c_str());
    return kFailure;
  }
  const bool ok =
      toUtc ? zones.ConvertLocalTimeToUTC(time, key, useDst) : zones.ConvertUTCTimeToLocal(time, key, useDst);
  if (!ok) {
    std::fprintf(stderr, "tz convert: cannot convert %s\n", positional[1].c_str());
    return kFailure;
  }
  std::printf("%04u-%02u-%02u %02u:%02u:%02u.%03u\n", time.wYear, time.wMonth, time.wDay, time.wHour,
              time.wMinute, time.wSecond, time.wMilliseconds);
  return kOk;
}

const Registration kList(
    {"tz list", "", "list the time zones: the zone data's release, then current marker, key, display name",
     List});
const Registration kShow(
    {"tz show", "KEY", "print a time zone's keys (IANA and Windows; KEY in either form) and its rule record",
     Show});
const Registration kConvert({"tz convert", "KEY TIME [--to-utc] [--no-dst]",
                             "convert TIME (YYYY-MM-DD HH:MM[:SS[.mmm]]) from UTC to the local time of KEY "
                             "(an IANA or a Windows zone name), or back",
                             Convert});

}  // namespace
}  // namespace platformctl
