// Zone rules: the POSIX TZ rule string (with the TZif version 3 extensions)
// and the annual rule record of the platform (bias, standard and daylight
// bias, transition dates in the month / week-of-month / weekday / time form),
// the mapping from the first to the second, and the rule engine that converts
// between UTC and local time with such a record.
#pragma once

#include <cstdint>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::tz {

// One transition rule of a POSIX TZ string.
struct PosixDate {
  enum Kind : std::uint8_t { kJulian, kZeroBased, kMonthWeek };
  Kind kind = kMonthWeek;
  int day = 0;      // kJulian: 1..365 (February 29 never counted); kZeroBased: 0..365
  int month = 0;    // kMonthWeek: 1..12
  int week = 0;     // kMonthWeek: 1..5 (5 = last)
  int weekday = 0;  // kMonthWeek: 0..6 (0 = Sunday)
  std::int32_t time = 7200;  // seconds after local midnight, -167h..167h
};

// A parsed POSIX TZ string. Offsets are seconds to add to local time to get
// UTC (POSIX sign: positive west of Greenwich).
struct PosixTz {
  std::int32_t stdOffset = 0;
  bool hasDst = false;
  std::int32_t dstOffset = 0;
  PosixDate start;  // daylight time begins, in standard time
  PosixDate end;    // daylight time ends, in daylight time
};

// Parses a POSIX TZ string such as "CET-1CEST,M3.5.0,M10.5.0/3" or
// "<+0530>-5:30". A daylight name without rules takes the rules
// M3.2.0,M11.1.0. False for anything malformed, out of range or followed by
// other text.
bool ParsePosixTz(std::string_view text, PosixTz& out);

// The platform's annual rule record of one zone.
struct ZoneRule {
  std::int32_t bias = 0;  // minutes: UTC = local standard time + bias
  std::int32_t standardBias = 0;
  std::int32_t daylightBias = 0;
  SYSTEMTIME standardDate{};  // wMonth 0: no daylight saving
  SYSTEMTIME daylightDate{};
};

// Maps a POSIX rule onto the record. Offsets are rounded to whole minutes.
// Transition times of 24:00 become 23:59:59.999 of the same day; other times
// outside 0..23 hours move the day by whole days, keeping the week of the
// month (exact in most years, not all). Day-of-year rules are expressed as
// the week form of that date in `year`. Daylight saving all year becomes a
// fixed offset, and negative daylight saving (a winter "daylight" time) is
// turned round so that the daylight bias is negative, which converts alike.
ZoneRule RuleFromPosix(const PosixTz& tz, int year);

// The rule engine: converts with `zone` as the platform's
// SystemTimeToTzSpecificLocalTime / TzSpecificLocalTimeToSystemTime do.
// Daylight time is in effect when the local standard time is at or after the
// year's daylight date and the local daylight time is before its standard
// date (or, when the daylight date falls later in the year than the standard
// date, when either holds). A local time is compared directly, so a time in
// the hour that a change skips or repeats counts as daylight time. False
// (leaving `out` alone) for an invalid input time, a malformed rule, or a
// result outside 1601..30827.
bool UtcToLocal(const TIME_ZONE_INFORMATION& zone, const SYSTEMTIME& utc, SYSTEMTIME& out);
bool LocalToUtc(const TIME_ZONE_INFORMATION& zone, const SYSTEMTIME& local, SYSTEMTIME& out);

// The record as a TIME_ZONE_INFORMATION (names empty) and back.
TIME_ZONE_INFORMATION ToZoneInformation(const ZoneRule& rule);

}  // namespace zorvplatform::tz
