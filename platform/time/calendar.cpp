// Proleptic Gregorian calendar arithmetic on day counts.
//
// Dates are counted internally from 0000-03-01, so that the leap day ends
// each counted year and every year in use gives a non-negative count; the
// 400-year era of 146 097 days then splits with unsigned divisions by
// constants only (the method of H. Hinnant's "chrono-compatible low-level
// date algorithms").
#include "platform/time/calendar.h"

#include <cmath>

namespace zorvplatform::calendar {
namespace {

constexpr std::uint32_t kDaysPerEra = 146'097;
// Day numbers (days since 0000-03-01) of 1601-01-01 and of OLE day 0,
// 1899-12-30.
constexpr std::uint32_t kDay1601 = 4 * kDaysPerEra + 306;
constexpr std::uint32_t kDayOle0 = kDay1601 + 109'205;
constexpr std::uint32_t kMsPerDay = 86'400'000;

constexpr std::uint32_t DayNumber(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
  year -= month <= 2;
  const std::uint32_t era = year / 400;
  const std::uint32_t yoe = year - era * 400;
  const std::uint32_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * kDaysPerEra + doe;
}

struct Civil {
  std::uint32_t year, month, day;
};

// The inverse, with the Euclidean affine functions of C. Neri and
// L. Schneider ("Euclidean affine functions and their application to
// calendar algorithms", 2022): multiplications and shifts in place of most
// divisions. Exact for every z below 2^30.
constexpr Civil CivilFromDayNumber(std::uint32_t z) {
  const std::uint32_t n1 = 4 * z + 3;
  const std::uint32_t century = n1 / kDaysPerEra;
  const std::uint32_t dayOfCentury = n1 % kDaysPerEra / 4;
  const std::uint64_t p2 = std::uint64_t{2939745} * (4 * dayOfCentury + 3);
  const std::uint32_t yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4;
  const std::uint32_t n3 = 2141 * dayOfYear + 197913;
  const std::uint32_t month = n3 >> 16;
  const std::uint32_t day = (n3 & 0xFFFF) / 2141 + 1;
  const bool janFeb = dayOfYear >= 306;
  return Civil{100 * century + yearOfCentury + janFeb, janFeb ? month - 12 : month, day};
}

static_assert(DayNumber(1601, 1, 1) == kDay1601);
static_assert(DayNumber(1899, 12, 30) == kDayOle0);
static_assert(CivilFromDayNumber(kDayOle0).year == 1899 && CivilFromDayNumber(kDayOle0).day == 30);
static_assert(CivilFromDayNumber(DayNumber(30828, 2, 29)).month == 2);
static_assert(CivilFromDayNumber(DayNumber(2000, 3, 1)).day == 1);

constexpr WORD W(std::uint32_t v) { return static_cast<WORD>(v); }

// Fills the date fields and day-of-week of a day number.
void SetDate(SYSTEMTIME& st, std::uint32_t z) {
  const Civil c = CivilFromDayNumber(z);
  st.wYear = W(c.year);
  st.wMonth = W(c.month);
  st.wDay = W(c.day);
  st.wDayOfWeek = W((z + 3) % 7);  // 0000-03-01 was a Wednesday
}

bool FieldsInRange(const SYSTEMTIME& st) {
  // Days up to 28 are in every month; the month's length is looked up only
  // beyond that.
  return st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         (st.wDay <= 28 || st.wDay <= DaysInMonth(st.wYear, st.wMonth)) && st.wHour <= 23 &&
         st.wMinute <= 59 && st.wSecond <= 59;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t DaysSince1601(int year, int month, int day) {
  return std::int64_t{DayNumber(static_cast<std::uint32_t>(year), static_cast<std::uint32_t>(month),
                                static_cast<std::uint32_t>(day))} -
         kDay1601;
}

int DayOfWeek(int year, int month, int day) {
  const std::uint32_t z = DayNumber(static_cast<std::uint32_t>(year), static_cast<std::uint32_t>(month),
                                    static_cast<std::uint32_t>(day));
  return static_cast<int>((z + 3) % 7);
}

bool IsConvertibleSystemTime(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMilliseconds <= 999 && FieldsInRange(st);
}

bool SystemTimeToTicks(const SYSTEMTIME& st, std::uint64_t& ticks) {
  if (!IsConvertibleSystemTime(st)) return false;
  const std::uint64_t days = DayNumber(st.wYear, st.wMonth, st.wDay) - kDay1601;
  const std::uint32_t ms = ((st.wHour * 60u + st.wMinute) * 60u + st.wSecond) * 1000u + st.wMilliseconds;
  ticks = (days * kMsPerDay + ms) * kTicksPerMillisecond;
  return true;
}

bool SystemTimeToDaySecond(const SYSTEMTIME& st, std::uint32_t& day, std::uint32_t& second) {
  if (!IsConvertibleSystemTime(st)) return false;
  day = DayNumber(st.wYear, st.wMonth, st.wDay) - kDay1601;
  second = (st.wHour * 60u + st.wMinute) * 60u + st.wSecond;
  return true;
}

bool TicksToSystemTime(std::uint64_t ticks, SYSTEMTIME& st) {
  if (ticks > 0x7FFFFFFFFFFFFFFFull) return false;
  const std::uint64_t days = ticks / kTicksPerDay;
  const std::uint64_t tickOfDay = ticks - days * kTicksPerDay;
  const auto second = static_cast<std::uint32_t>(tickOfDay / kTicksPerSecond);
  const auto ms = static_cast<std::uint32_t>(tickOfDay - std::uint64_t{second} * kTicksPerSecond) /
                  static_cast<std::uint32_t>(kTicksPerMillisecond);
  const Civil c = CivilFromDayNumber(static_cast<std::uint32_t>(days) + kDay1601);
  const std::uint32_t minute = second / 60;
  st = SYSTEMTIME{W(c.year),      W(c.month),     W((days + 1) % 7), W(c.day),
                  W(minute / 60), W(minute % 60), W(second % 60),    W(ms)};
  return true;
}

bool VariantTimeToSystemTime(double date, SYSTEMTIME& st) {
  if (!(date > -657435.0 && date < 2958466.0)) return false;
  const double whole = std::trunc(date);
  const double fraction = std::fabs(date - whole);
  std::int64_t seconds = static_cast<std::int64_t>(std::floor(fraction * 86400.0 + 0.5));
  std::int64_t day = static_cast<std::int64_t>(whole) + kDayOle0;
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  if (day >= DayNumber(10000, 1, 1)) return false;
  const auto secs = static_cast<std::uint32_t>(seconds);
  SetDate(st, static_cast<std::uint32_t>(day));
  st.wHour = W(secs / 3600);
  st.wMinute = W(secs / 60 % 60);
  st.wSecond = W(secs % 60);
  st.wMilliseconds = 0;
  return true;
}

bool SystemTimeToVariantTime(const SYSTEMTIME& st, double& date) {
  if (st.wYear < 100 || st.wYear > 9999 || !FieldsInRange(st)) return false;
  const double day = static_cast<double>(std::int64_t{DayNumber(st.wYear, st.wMonth, st.wDay)} - kDayOle0);
  const double time = ((st.wHour * 60.0 + st.wMinute) * 60.0 + st.wSecond) / 86400.0;
  date = day >= 0 ? day + time : day - time;
  return true;
}

}  // namespace zorvplatform::calendar
