// POSIX TZ rule strings, their mapping onto the platform's annual rule record,
// and the rule engine.
#include "platform/time/tzrule.h"

#include <cstdint>
#include <cstring>

#include "platform/time/calendar.h"

namespace zorvplatform::tz {
namespace {

// ---- time in 100 ns ticks since 1601-01-01, signed so that a local time just
// before 1601 can be compared

constexpr std::int64_t kTicksPerMinute = 60 * calendar::kTicksPerSecond;
constexpr std::int64_t kTicksPerDay = calendar::kTicksPerDay;
constexpr std::int64_t kMaxTicks = calendar::kMaxTimeStamp;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::int64_t TimeOfDayTicks(const SYSTEMTIME& t) {
  return (((t.wHour * 60 + t.wMinute) * 60 + t.wSecond) * std::int64_t{1000} + t.wMilliseconds) *
         static_cast<std::int64_t>(calendar::kTicksPerMillisecond);
}

// `t` shifted by `minutes`, saturating: a record may hold any biases.
std::int64_t ShiftTicks(std::int64_t t, std::int64_t minutes) {
  std::int64_t shifted;
  if (__builtin_add_overflow(t, minutes * kTicksPerMinute, &shifted))
    return minutes < 0 ? INT64_MIN : INT64_MAX;
  return shifted;
}

// The calendar year of a tick count; counts just outside 1601..30827 (a local
// time near either end) give 1600 and 30828.
int YearOfTicks(std::int64_t ticks) {
  if (ticks < 0) return 1600;
  SYSTEMTIME st{};
  calendar::TicksToSystemTime(static_cast<std::uint64_t>(ticks), st);
  return st.wYear;
}

// ---- the rule engine

bool IsValidRule(const SYSTEMTIME& r) {
  if (r.wYear != 0) return calendar::IsConvertibleSystemTime(r);
  return r.wMonth >= 1 && r.wMonth <= 12 && r.wDay >= 1 && r.wDay <= 5 && r.wDayOfWeek <= 6 &&
         r.wHour <= 23 && r.wMinute <= 59 && r.wSecond <= 59 && r.wMilliseconds <= 999;
}

// Local time of a (valid) transition rule in `year`; an absolute rule
// (wYear not 0) names its own year.
std::int64_t TransitionTicks(const SYSTEMTIME& r, int year) {
  std::int64_t days;
  if (r.wYear != 0) {
    days = calendar::DaysSince1601(r.wYear, r.wMonth, r.wDay);
  } else {
    int day = 1 + (r.wDayOfWeek - calendar::DayOfWeek(year, r.wMonth, 1) + 7) % 7 + 7 * (r.wDay - 1);
    if (day > calendar::DaysInMonth(year, r.wMonth)) day -= 7;  // week 5: the last one
    days = calendar::DaysSince1601(year, r.wMonth, day);
  }
  // Only the year after the last one comes near the end of the range.
  std::int64_t ticks;
  if (__builtin_mul_overflow(days, kTicksPerDay, &ticks) ||
      __builtin_add_overflow(ticks, TimeOfDayTicks(r), &ticks))
    return INT64_MAX;
  return ticks;
}

// 1 daylight, 0 standard, -1 malformed rule. `localYear` is the year of t
// when t is local time (isLocal).
int DaylightState(const TIME_ZONE_INFORMATION& zone, std::int64_t t, bool isLocal, int localYear) {
  const SYSTEMTIME& std = zone.StandardDate;
  const SYSTEMTIME& dst = zone.DaylightDate;
  if (std.wMonth == 0 || dst.wMonth == 0) return 0;
  if (!IsValidRule(std) || !IsValidRule(dst)) return -1;
  const std::int64_t standardLocal =
      isLocal ? t : ShiftTicks(t, -(std::int64_t{zone.Bias} + zone.StandardBias));
  const std::int64_t daylightLocal =
      isLocal ? t : ShiftTicks(t, -(std::int64_t{zone.Bias} + zone.DaylightBias));
  // Both transitions are those of the year of the local standard time, even
  // when the daylight time has already reached the next year.
  const int year = isLocal ? localYear : YearOfTicks(standardLocal);
  const std::int64_t daylightStart = TransitionTicks(dst, year);
  const std::int64_t standardStart = TransitionTicks(std, year);
  const bool afterDaylightDate = standardLocal >= daylightStart;
  const bool beforeStandardDate = daylightLocal < standardStart;
  const bool northern = daylightStart < standardStart;
  return (northern ? afterDaylightDate && beforeStandardDate : afterDaylightDate || beforeStandardDate) ? 1
                                                                                                        : 0;
}

bool Convert(const TIME_ZONE_INFORMATION& zone, const SYSTEMTIME& in, bool fromLocal, SYSTEMTIME& out) {
  std::uint64_t ticks;
  if (!calendar::SystemTimeToTicks(in, ticks)) return false;
  const std::int64_t t = static_cast<std::int64_t>(ticks);
  const int state = DaylightState(zone, t, fromLocal, in.wYear);
  if (state < 0) return false;
  const std::int64_t bias = std::int64_t{zone.Bias} + (state ? zone.DaylightBias : zone.StandardBias);
  const std::int64_t result = ShiftTicks(t, fromLocal ? bias : -bias);
  if (result < 0 || result > kMaxTicks) return false;
  return calendar::TicksToSystemTime(static_cast<std::uint64_t>(result), out);
}

// ---- POSIX TZ strings

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  static bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
  static bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  // 1 to maxDigits digits, at most maxValue.
  bool Number(int maxDigits, int maxValue, int& value) {
    value = 0;
    int digits = 0;
    while (!AtEnd() && IsDigitChar(Peek())) {
      if (++digits > maxDigits) return false;
      value = value * 10 + (text_[pos_++] - '0');
    }
    return digits > 0 && value <= maxValue;
  }

  // A zone abbreviation: three or more letters, or <...> of letters, digits, + and -.
  bool Name() {
    std::size_t length = 0;
    if (Take('<')) {
      while (!AtEnd() && Peek() != '>') {
        const char c = Peek();
        if (!IsAlpha(c) && !IsDigitChar(c) && c != '+' && c != '-') return false;
        ++pos_;
        ++length;
      }
      return Take('>') && length >= 3;
    }
    while (!AtEnd() && IsAlpha(Peek())) {
      ++pos_;
      ++length;
    }
    return length >= 3;
  }

  // [+-]hh[:mm[:ss]] in seconds, hours at most maxHours.
  bool Hms(int maxHours, std::int32_t& seconds) {
    int sign = 1;
    if (Take('-'))
      sign = -1;
    else
      Take('+');
    int h = 0, m = 0, s = 0;
    if (!Number(3, maxHours, h)) return false;
    if (Take(':')) {
      if (!Number(2, 59, m)) return false;
      if (Take(':') && !Number(2, 59, s)) return false;
    }
    seconds = sign * (h * 3600 + m * 60 + s);
    return true;
  }

  bool Date(PosixDate& date) {
    if (Take('J')) {
      date.kind = PosixDate::kJulian;
      if (!Number(3, 365, date.day) || date.day < 1) return false;
    } else if (Take('M')) {
      date.kind = PosixDate::kMonthWeek;
      if (!Number(2, 12, date.month) || date.month < 1 || !Take('.') || !Number(1, 5, date.week) ||
          date.week < 1 || !Take('.') || !Number(1, 6, date.weekday))
        return false;
    } else {
      date.kind = PosixDate::kZeroBased;
      if (!Number(3, 365, date.day)) return false;
    }
    date.time = 7200;
    return !Take('/') || Hms(167, date.time);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::int32_t RoundToMinutes(std::int32_t seconds) {
  return static_cast<std::int32_t>(FloorDiv(std::int64_t{seconds} + 30, 60));
}

SYSTEMTIME WeekRule(int month, int week, int weekday, std::int64_t seconds) {
  SYSTEMTIME r{};
  r.wMonth = static_cast<WORD>(month);
  r.wDay = static_cast<WORD>(week);
  if (seconds == calendar::kSecondsPerDay) {
    // The end of the day: the same day's last millisecond keeps the weekday
    // rule exact.
    r.wDayOfWeek = static_cast<WORD>(weekday);
    r.wHour = 23;
    r.wMinute = 59;
    r.wSecond = 59;
    r.wMilliseconds = 999;
    return r;
  }
  const std::int64_t shift = FloorDiv(seconds, calendar::kSecondsPerDay);
  const std::int64_t rest = seconds - shift * calendar::kSecondsPerDay;
  r.wDayOfWeek = static_cast<WORD>(((weekday + shift) % 7 + 7) % 7);
  r.wHour = static_cast<WORD>(rest / 3600);
  r.wMinute = static_cast<WORD>(rest / 60 % 60);
  r.wSecond = static_cast<WORD>(rest % 60);
  return r;
}

SYSTEMTIME RuleDate(const PosixDate& date, int year) {
  if (date.kind == PosixDate::kMonthWeek) return WeekRule(date.month, date.week, date.weekday, date.time);
  // A day of the year: the week form of that date in `year`.
  int dayIndex = date.day;  // zero-based, counting February 29 in leap years
  if (date.kind == PosixDate::kJulian)
    dayIndex = date.day - 1 + (calendar::IsLeapYear(year) && date.day >= 60 ? 1 : 0);
  std::int64_t days = calendar::DaysSince1601(year, 1, 1) + dayIndex;
  std::int64_t seconds = date.time;
  if (seconds != calendar::kSecondsPerDay) {
    const std::int64_t shift = FloorDiv(seconds, calendar::kSecondsPerDay);
    days += shift;
    seconds -= shift * calendar::kSecondsPerDay;
  }
  SYSTEMTIME day{};
  calendar::TicksToSystemTime(static_cast<std::uint64_t>(days < 0 ? 0 : days) * calendar::kTicksPerDay, day);
  const int week = day.wDay > calendar::DaysInMonth(day.wYear, day.wMonth) - 7 ? 5 : (day.wDay - 1) / 7 + 1;
  return WeekRule(day.wMonth, week, day.wDayOfWeek, seconds);
}

bool IsDaylightAllYear(const PosixTz& tz) {
  const PosixDate& s = tz.start;
  const PosixDate& e = tz.end;
  const bool startsJan1 =
      ((s.kind == PosixDate::kJulian && s.day == 1) || (s.kind == PosixDate::kZeroBased && s.day == 0)) &&
      s.time <= 0;
  const bool endsDec31 =
      (e.kind == PosixDate::kJulian && e.day == 365) || (e.kind == PosixDate::kZeroBased && e.day >= 364);
  return startsJan1 && endsDec31 &&
         std::int64_t{e.time} >= calendar::kSecondsPerDay + std::int64_t{tz.stdOffset} - tz.dstOffset;
}

}  // namespace

bool ParsePosixTz(std::string_view text, PosixTz& out) {
  Scanner s(text);
  PosixTz tz;
  if (!s.Name() || !s.Hms(24, tz.stdOffset)) return false;
  if (!s.AtEnd()) {
    if (!s.Name()) return false;
    tz.hasDst = true;
    tz.dstOffset = tz.stdOffset - 3600;
    if (!s.AtEnd() && s.Peek() != ',' && !s.Hms(24, tz.dstOffset)) return false;
    if (s.AtEnd()) {
      tz.start = {PosixDate::kMonthWeek, 0, 3, 2, 0, 7200};
      tz.end = {PosixDate::kMonthWeek, 0, 11, 1, 0, 7200};
    } else if (!s.Take(',') || !s.Date(tz.start) || !s.Take(',') || !s.Date(tz.end) || !s.AtEnd()) {
      return false;
    }
  }
  out = tz;
  return true;
}

ZoneRule RuleFromPosix(const PosixTz& tz, int year) {
  ZoneRule rule;
  rule.bias = RoundToMinutes(tz.stdOffset);
  if (!tz.hasDst) return rule;
  const std::int32_t daylightBias = RoundToMinutes(tz.dstOffset) - rule.bias;
  if (daylightBias == 0) return rule;
  if (IsDaylightAllYear(tz)) {
    rule.bias += daylightBias;
    return rule;
  }
  const SYSTEMTIME start = RuleDate(tz.start, year);
  const SYSTEMTIME end = RuleDate(tz.end, year);
  if (daylightBias < 0) {
    rule.daylightBias = daylightBias;
    rule.daylightDate = start;
    rule.standardDate = end;
  } else {
    // Negative daylight saving: the "daylight" time is the winter time.
    // Seen the other way round, the winter time is standard and the summer
    // time daylight; each transition keeps its wall-clock time.
    rule.bias += daylightBias;
    rule.daylightBias = -daylightBias;
    rule.daylightDate = end;
    rule.standardDate = start;
  }
  return rule;
}

bool UtcToLocal(const TIME_ZONE_INFORMATION& zone, const SYSTEMTIME& utc, SYSTEMTIME& out) {
  return Convert(zone, utc, false, out);
}

bool LocalToUtc(const TIME_ZONE_INFORMATION& zone, const SYSTEMTIME& local, SYSTEMTIME& out) {
  return Convert(zone, local, true, out);
}

TIME_ZONE_INFORMATION ToZoneInformation(const ZoneRule& rule) {
  TIME_ZONE_INFORMATION info;
  std::memset(&info, 0, sizeof info);
  info.Bias = rule.bias;
  info.StandardBias = rule.standardBias;
  info.DaylightBias = rule.daylightBias;
  info.StandardDate = rule.standardDate;
  info.DaylightDate = rule.daylightDate;
  return info;
}

}  // namespace zorvplatform::tz
