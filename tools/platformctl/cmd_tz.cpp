// Time-zone commands: tz list, tz show, tz convert.
#include <cstdio>
#include <vector>

#include "command.h"
#include "time_text.h"

namespace platformctl {
namespace {

// Indexed by SYSTEMTIME's wDayOfWeek, where 0 is Sunday.
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

int List(const Args& args) {
  if (!args.empty()) return UsageError("tz list", "takes no arguments");
  CTimeZone zones;
  std::vector<CString> keys;
  CString current;
  // GetTimeZones fills the list of keys and the current zone's key; only a false return counts as
  // failure.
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
    // The lookup's result is not checked, so each key is listed whatever the lookup returns.
    zones.GetTimeZoneDisplayName(key, display);
    std::printf("%s %s\t%s\n", key == current ? "*" : " ", Utf8(key).c_str(), Utf8(display).c_str());
  }
  return kOk;
}

// Prints one transition of a TIME_ZONE_INFORMATION record. wMonth 0 means no transition, a
// non-zero wYear means a fixed date, and otherwise it is a yearly rule in which wDay is the week
// of the month. For month 3, week 5, wDayOfWeek 0 and 02:00 it prints "month 3, week 5 (last),
// Sunday, 02:00:00.000".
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
  if (args.size() != 1) return UsageError("tz show", "expects one ZONE");
  CTimeZone zones;
  const CString key = Wide(args[0]);
  TIME_ZONE_INFORMATION info;
  CString display;
  // Both the rule record and the display name must be found; if either lookup fails, the zone is
  // reported as unknown with exit 1.
  if (!zones.GetTimeZoneInfo(key, info) || !zones.GetTimeZoneDisplayName(key, display)) {
    std::fprintf(stderr, "tz show: no time zone \"%s\"\n", args[0].c_str());
    return kFailure;
  }
  CString iana, windows;
  // These results are not checked; an empty result prints as "none".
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

int Convert(const Args& args) {
  Options options;
  int exitCode = kOk;
  if (!ParseOptions("tz convert", args, {"--to-utc", "--no-dst", "--regional"}, {}, options, exitCode))
    return exitCode;
  if (options.positional.size() != 2) return UsageError("tz convert", "expects ZONE and TIME");
  const bool toUtc = options.Has("--to-utc");
  if (toUtc && options.Has("--regional"))
    return UsageError("tz convert", "--regional shows local results only");
  const std::string& key = options.positional[0];
  const std::string& text = options.positional[1];
  // TIME is read before the zone is looked up, so unreadable text exits 2 even when ZONE is
  // unknown as well.
  const auto time = ReadTimeArgument("tz convert", text, exitCode);
  if (!time) return exitCode;
  // The second argument is false only with --no-dst, which holds the zone at its standard offset
  // all year.
  const NamedZone zone(key, !options.Has("--no-dst"));
  if (!zone.Exists()) {
    std::fprintf(stderr, "platformctl tz convert: no time zone \"%s\"\n", key.c_str());
    return kFailure;
  }
  if (toUtc) {
    std::string why;
    const auto ticks = ToUtc(zone, *time, why);
    // As in time utc: when TIME carries an offset, a refusal means the zone does not show that
    // local time at that offset (exit 2). Without an offset, the conversion itself failed (exit
    // 1).
    if (!ticks && time->offsetMinutes) return UsageError("tz convert", text + ": " + why);
    if (!ticks) {
      std::fprintf(stderr, "platformctl tz convert: cannot convert %s: %s\n", text.c_str(), why.c_str());
      return kFailure;
    }
    std::printf("%s\n", UtcIso(*ticks).c_str());
    return kOk;
  }
  // UtcTicksOf applies any offset in TIME. An offset that carries the instant past 1601 or 30827
  // is a usage error here, while a valid instant whose local time falls outside the range exits 1
  // below.
  const auto ticks = UtcTicksOf(*time);
  if (!ticks)
    return UsageError("tz convert", "\"" + text + "\" is outside the time stamp's range (1601 to 30827)");
  const auto local = ToLocal(zone, *ticks);
  if (!local) {
    std::fprintf(stderr, "platformctl tz convert: the local time of %s is outside the years 1601 to 30827\n",
                 text.c_str());
    return kFailure;
  }
  if (!options.Has("--regional")) {
    std::printf("%s\n", LocalIso(*local).c_str());
    return kOk;
  }
  std::string why;
  const auto regional = RegionalText(*local, RegionalParts::kBoth, false, why);
  if (!regional) {
    std::fprintf(stderr, "platformctl tz convert: %s\n", why.c_str());
    return kFailure;
  }
  std::printf("%s\n", regional->c_str());
  return kOk;
}

const Registration kList(
    {"tz list", "", "list the time zones: the zone data's release, then current marker, key, display name",
     List});
const Registration kShow(
    {"tz show", "ZONE",
     "print a time zone's keys (IANA and Windows; ZONE in either form) and its rule record", Show});
const Registration kConvert(
    {"tz convert", "ZONE TIME [--to-utc] [--no-dst] [--regional]",
     "convert a UTC TIME to the local time of ZONE (an IANA or a Windows zone name), or back", Convert,
     "  TIME  as time parse reads it: UTC, where Z or an offset is applied; with --to-utc a\n"
     "        local time of ZONE, where an offset picks one of an hour that a change repeats\n"
     "  --to-utc  TIME is a local time of ZONE; print it in UTC\n"
     "  --no-dst  ignore daylight saving time (the zone's standard offset all year)\n"
     "  --regional  print the local result as regional date and time text\n"
     "\n"
     "Local results carry their offset: 2026-07-01T14:00:00.000+02:00. Exit 2 for a TIME\n"
     "that cannot be read, 1 for an unknown ZONE or a result outside the years 1601 to 30827."});

}  // namespace

// Declared outside the anonymous namespace, so other files can call it. Prints only the keys, one
// per line, and does not check the result of GetTimeZones, so an empty list prints nothing. Only
// the flush decides the return value.
int PrintZoneKeys() {
  CTimeZone zones;
  std::vector<CString> keys;
  CString current;
  zones.GetTimeZones(keys, current);
  for (const CString& key : keys) std::printf("%s\n", Utf8(key).c_str());
  return std::fflush(stdout) == 0 ? kOk : kFailure;
}

}  // namespace platformctl
