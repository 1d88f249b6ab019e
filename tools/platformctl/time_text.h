// The tool's one reader and writer of time text, used by every command that
// takes or prints a time.
//
// Read: "YYYY-MM-DD", optionally followed by "T" or a space and
// "HH:MM[:SS[.F]]" (F: 1 to 9 digits, kept to the 100 ns tick), then
// optionally "Z" or a numeric offset "+HH:MM" / "-HH:MM". The whole argument
// must match; fields out of range, days the month does not have and instants
// outside the time stamp's range (1601-01-01 to 30827-12-31 23:59:59.999 UTC)
// are refused, never clamped.
//
// Written: "YYYY-MM-DDTHH:MM:SS.mmm" with "Z" for UTC and the offset for
// local results ("+02:00"); seven fraction digits when the value has ticks
// below the millisecond. Every text written reads back to the same value.
#pragma once

#include <optional>
#include <string>

#include "command.h"

namespace platformctl {

// What time text said: calendar fields (wDayOfWeek unused), the ticks below
// the millisecond, and the offset in minutes east of UTC when one was given
// ("Z" is 0).
struct TimeText {
  SYSTEMTIME fields{};
  unsigned subMillisecond = 0;  // 0 ... 9999 ticks
  std::optional<int> offsetMinutes;
};

// The accepted forms, for usage messages.
extern const char* const kTimeForms;

// Reads `text`; on failure returns nothing and sets `why` to the reason.
std::optional<TimeText> ReadTimeText(const std::string& text, std::string& why);

// A 64-bit tick count (100 ns since 1601-01-01 UTC).
using Ticks = unsigned long long;

// The UTC instant of `time`: its fields taken as UTC and its offset, if any,
// applied. Nothing when the instant is outside the time stamp's range.
std::optional<Ticks> UtcTicksOf(const TimeText& time);

// Reads TIME as a UTC instant for command `name`; on failure prints the usage
// error (why, and the accepted forms) and sets `exitCode` to kUsage.
std::optional<Ticks> ReadUtcArgument(const char* name, const std::string& text, int& exitCode);
// Reads TIME as text for a local time; same error handling.
std::optional<TimeText> ReadTimeArgument(const char* name, const std::string& text, int& exitCode);

// The local time of a zone, given by a conversion from UTC fields to local
// fields and back (false on failure). Used for the system zone and for named
// zones alike.
struct ZoneRules {
  virtual ~ZoneRules() = default;
  virtual bool ToLocal(SYSTEMTIME& time) const = 0;
  virtual bool ToUtc(SYSTEMTIME& time) const = 0;
};
// The system zone's rules (TZ, else /etc/localtime on Linux).
const ZoneRules& SystemZone();

// A zone of the catalogue by its key (IANA or Windows form); with `useDst`
// false its daylight bias is taken as 0.
class NamedZone : public ZoneRules {
 public:
  NamedZone(const std::string& key, bool useDst) : key_(Wide(key)), useDst_(useDst) {}
  // Whether the catalogue has the key.
  bool Exists() const;
  bool ToLocal(SYSTEMTIME& time) const override { return zones_.ConvertUTCTimeToLocal(time, key_, useDst_); }
  bool ToUtc(SYSTEMTIME& time) const override { return zones_.ConvertLocalTimeToUTC(time, key_, useDst_); }

 private:
  CTimeZone zones_;
  CString key_;
  bool useDst_;
};

// A local time: its fields, ticks below the millisecond, and its offset.
struct LocalTime {
  SYSTEMTIME fields{};
  unsigned subMillisecond = 0;
  int offsetMinutes = 0;
};

// UTC instant -> local time of `zone`; nothing when the result is outside
// the calendar.
std::optional<LocalTime> ToLocal(const ZoneRules& zone, Ticks utc);
// Local time (as read) -> UTC instant in `zone`. A text with an offset names
// one instant, which must be a moment the zone shows as those fields (this
// picks one of a repeated hour); without an offset the zone's rules decide.
// On failure `why` says why.
std::optional<Ticks> ToUtc(const ZoneRules& zone, const TimeText& local, std::string& why);

std::string UtcIso(Ticks utc);
std::string LocalIso(const LocalTime& local);

// The regional text (the system's date and time settings) of a local time:
// date, time or both ("date time"). Nothing, with `why`, when the fields are
// a local time the system zone never shows (the regional formatter works in
// the system zone only).
enum class RegionalParts { kDate, kTime, kBoth };
std::optional<std::string> RegionalText(const LocalTime& local, RegionalParts parts, bool milliseconds,
                                        std::string& why);

}  // namespace platformctl
