// The tool's one reader and writer of time text.
#include "time_text.h"

#include <cstdio>
#include <cstdlib>

namespace platformctl {

// Appended after the reason in every usage error from ReadTimeArgument and ReadUtcArgument.
const char* const kTimeForms =
    "TIME is YYYY-MM-DD[(T| )HH:MM[:SS[.FRACTION]]][Z|+HH:MM|-HH:MM] with 1 to 9 FRACTION digits,\n"
    "e.g. 2026-07-01T12:00:00.5Z or \"2026-07-01 14:00+02:00\"";

namespace {

using zorvplatform::CTimeStamp;

// 10,000 ticks of 100 ns make a millisecond; dividing by it gives the SYSTEMTIME milliseconds, and
// the remainder is kept apart as subMillisecond.
constexpr Ticks kTicksPerMs = 10000;
constexpr Ticks kTicksPerSecond = 10000000;
// ReadTimeArgument checks the year against these bounds only after the syntax is read.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

// The library's largest FILETIME joined into one count; UtcTicksOf, ToUtc and RegionalText refuse
// any instant past it.
Ticks MaxTicks() {
  const FILETIME max = zorvplatform::GetMaxFileTime();
  return (static_cast<Ticks>(max.dwHighDateTime) << 32) | max.dwLowDateTime;
}

// Month must already be 1 to 12, because it indexes kDays; ReadTimeText checks that first. By the
// Gregorian rule, February 1900 has 28 days and February 2000 has 29.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Reads exactly `count` digits at `pos` (moving it); -1 when they are not there.
int Digits(const std::string& text, std::size_t& pos, std::size_t count) {
  int value = 0;
  for (std::size_t i = 0; i < count; ++i, ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return -1;
    // At most five digits are read, so the value always fits an int.
    value = value * 10 + (text[pos] - '0');
  }
  return value;
}

// Consumes `ch` only when it is there; otherwise `pos` stays put, so callers can test for optional
// separators.
bool Expect(const std::string& text, std::size_t& pos, char ch) {
  if (pos >= text.size() || text[pos] != ch) return false;
  ++pos;
  return true;
}

// The fields as ticks; the fields must be valid.
Ticks FieldTicks(const SYSTEMTIME& fields) {
  const FILETIME ft = CTimeStamp(fields).GetFileTime();
  return (static_cast<Ticks>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Inverse of FieldTicks: the fields keep only whole milliseconds, so callers take the ticks below
// them separately as ticks % kTicksPerMs.
SYSTEMTIME FieldsOf(Ticks ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return CTimeStamp(ft).GetSystemTime();
}

// wDayOfWeek is left out, so fields read from text, which never set it, can match fields that come
// back from a conversion.
bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::string FieldsIso(const SYSTEMTIME& t, unsigned subMillisecond) {
  char text[96];
  // With ticks below the millisecond, the three millisecond digits and four more make seven
  // fraction digits: 500 ms and 1234 ticks print ".5001234".
  if (subMillisecond == 0)
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
  else
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%04u", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, subMillisecond);
  return text;
}

// Local fields' ticks less UTC ticks, in seconds (the library's conversions
// work to the millisecond, zones to the second).
long long OffsetSeconds(const SYSTEMTIME& local, const SYSTEMTIME& utc) {
  // Integer division truncates toward zero; local 14:00:00 against UTC 12:00:00 gives 7200.
  return (static_cast<long long>(FieldTicks(local)) - static_cast<long long>(FieldTicks(utc))) /
         static_cast<long long>(kTicksPerSecond);
}

struct SystemZoneRules : ZoneRules {
  // The library's conversions answer 2000-01-01 00:00:00.000 on failure;
  // no zone is more than a day away from UTC, so that answer is a failure
  // unless the input lies within a day of it.
  static bool Plausible(const SYSTEMTIME& from, const SYSTEMTIME& to) {
    // An invalid result is refused first; the window is open, so a difference of exactly one day
    // also counts as failure.
    if (!zorvplatform::IsValidSystemTime(to)) return false;
    const long long seconds = OffsetSeconds(to, from);
    return seconds > -86400 && seconds < 86400;
  }
  // On failure `time` is left as it was.
  bool ToLocal(SYSTEMTIME& time) const override {
    const SYSTEMTIME local = zorvplatform::ConvertUtcToLocal(time);
    if (!Plausible(time, local)) return false;
    time = local;
    return true;
  }
  bool ToUtc(SYSTEMTIME& time) const override {
    const SYSTEMTIME utc = zorvplatform::ConvertLocalToUtc(time);
    if (!Plausible(time, utc)) return false;
    time = utc;
    return true;
  }
};

}  // namespace

// All syntax is read first and ranges are checked last, so "2026-13-01x" reports the trailing "x"
// before the bad month.
std::optional<TimeText> ReadTimeText(const std::string& text, std::string& why) {
  TimeText out;
  std::size_t pos = 0;
  // The year has four or five digits.
  std::size_t yearDigits = 0;
  while (yearDigits < text.size() && text[yearDigits] >= '0' && text[yearDigits] <= '9') ++yearDigits;
  const int year = yearDigits == 4 || yearDigits == 5 ? Digits(text, pos, yearDigits) : -1;
  int month = -1, day = -1;
  if (year >= 0 && Expect(text, pos, '-')) month = Digits(text, pos, 2);
  if (month >= 0 && Expect(text, pos, '-')) day = Digits(text, pos, 2);
  if (day < 0) {
    why = "\"" + text + "\" is not a date";
    return std::nullopt;
  }
  int hour = 0, minute = 0, second = 0;
  // Only the first seven digits enter the fraction; an eighth and ninth are read but dropped, so
  // the value is truncated, never rounded.
  unsigned long fraction = 0;  // in 100 ns ticks
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
    ++pos;
    hour = Digits(text, pos, 2);
    if (hour >= 0 && Expect(text, pos, ':'))
      minute = Digits(text, pos, 2);
    else
      minute = -1;
    if (hour < 0 || minute < 0) {
      why = "\"" + text + "\" has no time HH:MM after its date";
      return std::nullopt;
    }
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      second = Digits(text, pos, 2);
      if (second < 0) {
        why = "\"" + text + "\" has no seconds SS after HH:MM:";
        return std::nullopt;
      }
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits)
          if (digits < 7) fraction = fraction * 10 + static_cast<unsigned long>(text[pos] - '0');
        if (digits == 0 || digits > 9) {
          why = "\"" + text + "\" needs 1 to 9 digits after the decimal point";
          return std::nullopt;
        }
        // Pads to seven digits: ".5" has one digit, so 5 is multiplied by 10 six times to give
        // 5,000,000 ticks, which is 500 ms.
        for (; digits < 7; ++digits) fraction *= 10;
      }
    }
  }
  // Lowercase "z" is taken as UTC too.
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
    out.offsetMinutes = 0;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    const int hours = Digits(text, pos, 2);
    // The colon is required, so "+0200" is refused.
    const int minutes = hours >= 0 && Expect(text, pos, ':') ? Digits(text, pos, 2) : -1;
    if (minutes < 0 || hours > 23 || minutes > 59) {
      why = "\"" + text + "\" has an offset that is not +HH:MM or -HH:MM (up to 23:59)";
      return std::nullopt;
    }
    out.offsetMinutes = sign * (hours * 60 + minutes);
  }
  if (pos != text.size()) {
    why = "\"" + text + "\" has \"" + text.substr(pos) + "\" after the time";
    return std::nullopt;
  }
  if (year < kFirstYear || year > kLastYear) {
    why = "the year must be 1601 to 30827";
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    // The day message shows "YYYY-MM" from the text, e.g. "2026-02 has no day 30"; a bad month
    // replaces it with the month message.
    why = text.substr(0, yearDigits + 6) + " has no day " + std::to_string(day);
    if (month < 1 || month > 12) why = "the month must be 01 to 12";
    return std::nullopt;
  }
  // Second 60 is refused, so no leap second is read.
  if (hour > 23 || minute > 59 || second > 59) {
    why = "the time must be 00:00:00 to 23:59:59";
    return std::nullopt;
  }
  out.fields.wYear = static_cast<WORD>(year);
  out.fields.wMonth = static_cast<WORD>(month);
  out.fields.wDay = static_cast<WORD>(day);
  out.fields.wHour = static_cast<WORD>(hour);
  out.fields.wMinute = static_cast<WORD>(minute);
  out.fields.wSecond = static_cast<WORD>(second);
  // A fraction of 5,001,234 ticks gives 500 ms and 1234 ticks below them.
  out.fields.wMilliseconds = static_cast<WORD>(fraction / kTicksPerMs);
  out.subMillisecond = static_cast<unsigned>(fraction % kTicksPerMs);
  return out;
}

std::optional<Ticks> UtcTicksOf(const TimeText& time) {
  // Signed arithmetic lets an offset push the instant before 1601, where it shows up as negative:
  // 1601-01-01T00:30+01:00 gives nothing, as does 30827-12-31T23:59-01:00, which passes MaxTicks.
  const long long ticks =
      static_cast<long long>(FieldTicks(time.fields) + time.subMillisecond) -
      static_cast<long long>(time.offsetMinutes.value_or(0)) * 60 * static_cast<long long>(kTicksPerSecond);
  if (ticks < 0 || static_cast<Ticks>(ticks) > MaxTicks()) return std::nullopt;
  return static_cast<Ticks>(ticks);
}

// `exitCode` is written only on failure, so callers can start it at success.
std::optional<TimeText> ReadTimeArgument(const char* name, const std::string& text, int& exitCode) {
  std::string why;
  auto time = ReadTimeText(text, why);
  if (!time) exitCode = UsageError(name, why + "\n" + kTimeForms);
  return time;
}

// Two ways to fail: text that does not read, then a reading whose instant is out of range; each
// sets `exitCode` through UsageError.
std::optional<Ticks> ReadUtcArgument(const char* name, const std::string& text, int& exitCode) {
  auto time = ReadTimeArgument(name, text, exitCode);
  if (!time) return std::nullopt;
  auto ticks = UtcTicksOf(*time);
  if (!ticks)
    exitCode = UsageError(name, "\"" + text + "\" is outside 1601-01-01T00:00:00Z to " + UtcIso(MaxTicks()));
  return ticks;
}

bool NamedZone::Exists() const {
  bool supportsDst = false;
  // The daylight flag is not used; only the call's success answers whether the key is known.
  return zones_.GetTimeZoneSupportsDST(key_, supportsDst);
}

const ZoneRules& SystemZone() {
  // One instance, built on first use and shared by all callers, since it holds no state.
  static const SystemZoneRules kSystem;
  return kSystem;
}

std::optional<LocalTime> ToLocal(const ZoneRules& zone, Ticks utc) {
  const SYSTEMTIME utcFields = FieldsOf(utc);
  LocalTime local;
  local.fields = utcFields;
  if (!zone.ToLocal(local.fields)) return std::nullopt;
  // The zone's shift is a whole number of seconds, so the ticks below the millisecond carry over
  // from the UTC instant unchanged.
  local.subMillisecond = static_cast<unsigned>(utc % kTicksPerMs);
  // The offset comes from the difference of the fields, in whole seconds, truncated to minutes:
  // 14:00 local for 12:00 UTC gives 120.
  local.offsetMinutes = static_cast<int>(OffsetSeconds(local.fields, utcFields) / 60);
  return local;
}

std::optional<Ticks> ToUtc(const ZoneRules& zone, const TimeText& local, std::string& why) {
  if (local.offsetMinutes) {
    // The offset names the instant; the zone must show it as these fields.
    const auto ticks = UtcTicksOf(local);
    // Converting back and comparing both the fields and the offset refuses an offset the zone does
    // not use then; in a repeated hour the offset picks which of the two instants is meant.
    const auto back = ticks ? ToLocal(zone, *ticks) : std::nullopt;
    if (!back || !SameFields(back->fields, local.fields) || back->offsetMinutes != *local.offsetMinutes) {
      why = "the zone is not at that offset at that local time";
      return std::nullopt;
    }
    return ticks;
  }
  // Without an offset the zone's own conversion decides, including which instant a repeated hour
  // gives.
  SYSTEMTIME fields = local.fields;
  if (!zone.ToUtc(fields)) {
    why = "the result is outside the years 1601 to 30827";
    return std::nullopt;
  }
  // The zone conversion works in whole milliseconds, so the ticks below them are added back
  // afterwards.
  const Ticks ticks = FieldTicks(fields) + local.subMillisecond;
  if (ticks > MaxTicks()) {
    why = "the result is past " + UtcIso(MaxTicks());
    return std::nullopt;
  }
  return ticks;
}

std::string UtcIso(Ticks utc) {
  return FieldsIso(FieldsOf(utc), static_cast<unsigned>(utc % kTicksPerMs)) + "Z";
}

std::string LocalIso(const LocalTime& local) {
  // The sign is printed apart from the magnitude: -330 minutes prints "-05:30", and zero prints
  // "+00:00".
  const int minutes = local.offsetMinutes < 0 ? -local.offsetMinutes : local.offsetMinutes;
  char offset[16];
  std::snprintf(offset, sizeof offset, "%c%02d:%02d", local.offsetMinutes < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return FieldsIso(local.fields, local.subMillisecond) + offset;
}

std::optional<std::string> RegionalText(const LocalTime& local, RegionalParts parts, bool milliseconds,
                                        std::string& why) {
  // The regional formatter shows an instant in the system zone: find the
  // instant the system zone shows as these fields. The local time's own
  // offset gives it when it is the system zone's; else the system zone's
  // rules do.
  const SYSTEMTIME& fields = local.fields;
  std::optional<Ticks> instant;
  // The instant these fields name under the local time's own offset; it may fall outside the tick
  // range, which the first attempt checks.
  const long long own =
      static_cast<long long>(FieldTicks(fields)) -
      static_cast<long long>(local.offsetMinutes) * 60 * static_cast<long long>(kTicksPerSecond);
  // The first attempt tries the own offset and the second the system zone's rules; either
  // candidate counts only if the system zone shows it as exactly these fields.
  for (int attempt = 0; attempt < 2 && !instant; ++attempt) {
    std::optional<Ticks> candidate;
    if (attempt == 0 && own >= 0 && static_cast<Ticks>(own) <= MaxTicks())
      candidate = static_cast<Ticks>(own);
    SYSTEMTIME utc = fields;
    // Reached only when the first candidate was missing or shown differently; a failed conversion
    // leaves no candidate, and the loop ends with none.
    if (attempt == 1 && SystemZone().ToUtc(utc)) candidate = FieldTicks(utc);
    if (!candidate) continue;
    const auto shown = ToLocal(SystemZone(), *candidate);
    if (shown && SameFields(shown->fields, fields)) instant = candidate;
  }
  if (!instant) {
    why = "the system zone skips " + FieldsIso(fields, 0) + ", so the regional form cannot show it";
    return std::nullopt;
  }
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(*instant);
  ft.dwHighDateTime = static_cast<DWORD>(*instant >> 32);
  const CTimeStamp stamp(ft);
  CString date, time;
  // Only the parts asked for are formatted, and kBoth joins them with one space.
  if (parts != RegionalParts::kTime) stamp.FormatDate(date);
  if (parts != RegionalParts::kDate) stamp.FormatTime(time, true, milliseconds, true);
  if (parts == RegionalParts::kDate) return Utf8(date);
  if (parts == RegionalParts::kTime) return Utf8(time);
  return Utf8(date) + " " + Utf8(time);
}

}  // namespace platformctl
