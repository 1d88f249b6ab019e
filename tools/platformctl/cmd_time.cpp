// Time commands: time now, time parse, time local, time utc, time regional.
#include <cstdio>

#include "command.h"
#include "time_text.h"

namespace platformctl {
namespace {

using zorvplatform::CTimeStamp;

// Joins FILETIME's two 32-bit halves into one 64-bit tick count: high 1 and low 5 give 4294967301.
Ticks TicksOf(const CTimeStamp& t) {
  const FILETIME ft = t.GetFileTime();
  return (static_cast<Ticks>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Prints a local result: ISO 8601 with its offset, or the regional text.
int PrintLocal(const char* name, const LocalTime& local, bool regional) {
  // name only labels the error message. A failed RegionalText explains itself through why.
  if (!regional) {
    std::printf("%s\n", LocalIso(local).c_str());
    return kOk;
  }
  std::string why;
  // The false is what time regional passes without --ms, so --regional prints date and time
  // without milliseconds.
  const auto text = RegionalText(local, RegionalParts::kBoth, false, why);
  if (!text) {
    std::fprintf(stderr, "platformctl %s: %s\n", name, why.c_str());
    return kFailure;
  }
  std::printf("%s\n", text->c_str());
  return kOk;
}

int Now(const Args& args) {
  if (!args.empty()) return UsageError("time now", "takes no arguments");
  // The raw ticks and the UTC text come from the same value, so both lines describe one instant.
  const Ticks now = TicksOf(CTimeStamp(true));
  std::printf("ticks:    %llu\nutc:      %s\n", now, UtcIso(now).c_str());
  // When the system zone gives no local time, the local and regional lines are left out and the
  // command still exits 0. A failed regional text leaves that line empty.
  if (const auto local = ToLocal(SystemZone(), now)) {
    std::string why;
    const auto regional = RegionalText(*local, RegionalParts::kBoth, false, why);
    std::printf("local:    %s\nregional: %s\n", LocalIso(*local).c_str(), regional ? regional->c_str() : "");
  }
  return kOk;
}

int Parse(const Args& args) {
  if (args.size() != 1) return UsageError("time parse", "expects one TIME");
  int exitCode = kOk;
  // ReadUtcArgument prints its own message and sets exitCode on failure; the tests show that
  // malformed text and out-of-range dates exit 2. The code is passed on unchanged.
  const auto ticks = ReadUtcArgument("time parse", args[0], exitCode);
  if (!ticks) return exitCode;
  std::printf("ticks: %llu\ntext:  %s\n", *ticks, UtcIso(*ticks).c_str());
  return kOk;
}

int Local(const Args& args) {
  Options options;
  int exitCode = kOk;
  // The first list holds flags and the second holds options that take a value (time regional's
  // --zone). An unknown option such as --bogus makes ParseOptions fail with its own exit code.
  if (!ParseOptions("time local", args, {"--regional"}, {}, options, exitCode)) return exitCode;
  if (options.positional.size() != 1) return UsageError("time local", "expects one TIME");
  const auto ticks = ReadUtcArgument("time local", options.positional[0], exitCode);
  if (!ticks) return exitCode;
  // Text that reads fine can still give a local time past the year range once the zone's offset is
  // added. That is a failure (exit 1), not a usage error.
  const auto local = ToLocal(SystemZone(), *ticks);
  if (!local) {
    std::fprintf(stderr, "platformctl time local: the local time of %s is outside the years 1601 to 30827\n",
                 options.positional[0].c_str());
    return kFailure;
  }
  return PrintLocal("time local", *local, options.Has("--regional"));
}

int Utc(const Args& args) {
  if (args.size() != 1) return UsageError("time utc", "expects one TIME");
  int exitCode = kOk;
  const auto local = ReadTimeArgument("time utc", args[0], exitCode);
  if (!local) return exitCode;
  std::string why;
  const auto ticks = ToUtc(SystemZone(), *local, why);
  // A refused conversion of text that carried its own offset is an input error (exit 2), as
  // "2026-07-01T14:00Z" shows with Berlin as the system zone. Without an offset, the conversion
  // itself failed and the exit is 1.
  if (!ticks && local->offsetMinutes) return UsageError("time utc", args[0] + ": " + why);
  if (!ticks) {
    std::fprintf(stderr, "platformctl time utc: cannot convert %s: %s\n", args[0].c_str(), why.c_str());
    return kFailure;
  }
  std::printf("%s\n", UtcIso(*ticks).c_str());
  return kOk;
}

int Regional(const Args& args) {
  Options options;
  int exitCode = kOk;
  if (!ParseOptions("time regional", args, {"--date", "--time", "--ms"}, {"--zone"}, options, exitCode))
    return exitCode;
  if (options.positional.size() != 1) return UsageError("time regional", "expects one TIME");
  // --ms only affects the time of day, so it is refused together with --time when --date is given.
  if (options.Has("--date") && (options.Has("--time") || options.Has("--ms")))
    return UsageError("time regional", "--date does not go with --time or --ms");
  const auto ticks = ReadUtcArgument("time regional", options.positional[0], exitCode);
  if (!ticks) return exitCode;
  std::optional<LocalTime> local;
  const auto zone = options.values.find("--zone");
  if (zone != options.values.end()) {
    // true keeps daylight saving time, as tz convert passes false only for --no-dst; the name may
    // be an IANA or a Windows zone.
    const NamedZone named(zone->second, true);
    if (!named.Exists()) {
      std::fprintf(stderr, "platformctl time regional: no time zone \"%s\"\n", zone->second.c_str());
      return kFailure;
    }
    local = ToLocal(named, *ticks);
  } else {
    local = ToLocal(SystemZone(), *ticks);
  }
  if (!local) {
    std::fprintf(stderr,
                 "platformctl time regional: the local time of %s is outside the years 1601 to 30827\n",
                 options.positional[0].c_str());
    return kFailure;
  }
  // --date wins, then --time. With --ms alone, the date and the time are both kept, and the time
  // gets milliseconds.
  const RegionalParts parts = options.Has("--date")   ? RegionalParts::kDate
                              : options.Has("--time") ? RegionalParts::kTime
                                                      : RegionalParts::kBoth;
  std::string why;
  const auto text = RegionalText(*local, parts, options.Has("--ms"), why);
  if (!text) {
    std::fprintf(stderr, "platformctl time regional: %s\n", why.c_str());
    return kFailure;
  }
  std::printf("%s\n", text->c_str());
  return kOk;
}

const Registration kNow({"time now", "",
                         "print the current time: ticks, UTC, local time with its offset, regional text",
                         Now});
// Its help text is the description of TIME that the other time and tz commands refer to as "as
// time parse reads it".
const Registration kParse(
    {"time parse", "TIME", "read a UTC time; print its ticks and its ISO 8601 form", Parse,
     "TIME is YYYY-MM-DD, optionally followed by T or a space and HH:MM[:SS[.FRACTION]] (1 to\n"
     "9 digits, kept to 100 ns), and by Z or an offset +HH:MM / -HH:MM, which is applied. Text that is not\n"
     "in this form, a field out of range, a day the month does not have, or an instant\n"
     "outside 1601-01-01T00:00:00Z to 30827-12-31T23:59:59.999Z is refused (exit 2).\n"
     "\n"
     "Ticks are 100 ns units since 1601-01-01 UTC. Every time command prints ISO 8601:\n"
     "UTC as 2026-07-01T12:00:00.000Z, local times with their offset as\n"
     "2026-07-01T14:00:00.000+02:00 (seven fraction digits when there are ticks below the\n"
     "millisecond); what it prints, it reads back."});
const Registration kLocal({"time local", "TIME [--regional]",
                           "convert a UTC time to the system zone's local time", Local,
                           "  TIME  a UTC time as time parse reads it (Z or an offset allowed)\n"
                           "  --regional  print the regional date and time text instead of ISO 8601"});
const Registration kUtc(
    {"time utc", "TIME", "convert a local time of the system zone to UTC", Utc,
     "  TIME  a local time as time parse reads it. With an offset it names one instant,\n"
     "        which must be one the system zone shows as that local time (so it picks one\n"
     "        of an hour that a change repeats); without, the first of a repeated hour, and\n"
     "        a skipped local time is read with the offset in force before the change."});
const Registration kRegional(
    {"time regional", "TIME [--date | --time] [--ms] [--zone ZONE]",
     "print a UTC time as regional date and time text (the system's settings)", Regional,
     "  TIME  a UTC time as time parse reads it (Z or an offset allowed)\n"
     "  --date  the date only\n"
     "  --time  the time of day only\n"
     "  --ms  the time with milliseconds\n"
     "  --zone ZONE  the local time of ZONE (an IANA or a Windows zone name) instead of\n"
     "               the system zone's\n"
     "\n"
     "The regional settings come from LC_TIME (Linux), overridden by the [intl] section of\n"
     "the file named by PLATFORM_INTL_PROFILE."});

}  // namespace
}  // namespace platformctl
