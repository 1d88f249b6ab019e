// The calendar layer of the time family: 100 ns ticks since 1601-01-01 UTC
// <-> SYSTEMTIME fields in the proleptic Gregorian calendar, and OLE
// automation dates <-> SYSTEMTIME fields. The library's own code: it does not
// depend on the C library's time_t range. Pure functions, safe on any thread.
//
// Each conversion that can fail returns false and leaves its output
// untouched, as the platform's conversion calls do.
#pragma once

#include <cstdint>

#include "libplatform/framework.h"
#include "platform/os/clock.h"

namespace zorvplatform::calendar {

// The tick constants of the library (platform/os/clock.h).
using os::kMaxTimeStamp;
using os::kNanosecondsPerTick;
using os::kSecondsPerDay;
using os::kTicksPerDay;
using os::kTicksPerMicrosecond;
using os::kTicksPerMillisecond;
using os::kTicksPerSecond;
using os::kUnixEpochSeconds;
using os::kUnixEpochTicks;

// The preset every conversion result starts from: 2000-01-01 00:00:00.000,
// day-of-week 1.
constexpr SYSTEMTIME PresetSystemTime() { return SYSTEMTIME{2000, 1, 1, 1, 0, 0, 0, 0}; }

constexpr bool IsLeapYear(int year) {
  // Divisible by 4 and not by 100 unless by 400: a multiple of 100 is one of
  // 400 exactly when it is a multiple of 16.
  return (year & 3) == 0 && (year % 25 != 0 || (year & 15) == 0);
}

// 28 to 31; 0 for a month outside 1 ... 12.
int DaysInMonth(int year, int month);

// Days from 1601-01-01 to the given date (negative before it); the fields are
// not checked. Valid for years 1 ... 65535.
std::int64_t DaysSince1601(int year, int month, int day);

// 0 = Sunday ... 6 = Saturday, for a date of years 1 ... 65535.
int DayOfWeek(int year, int month, int day);

// FILETIME <-> 64-bit tick count.
constexpr std::uint64_t FileTimeToTicks(const FILETIME& ft) {
  return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}
constexpr FILETIME TicksToFileTime(std::uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// True when wYear is 1601 ... 30827, wMonth 1 ... 12, wDay 1 ... the month's
// length, wHour <= 23, wMinute <= 59, wSecond <= 59, wMilliseconds <= 999.
// wDayOfWeek is ignored.
bool IsConvertibleSystemTime(const SYSTEMTIME& st);

// SystemTimeToFileTime: the fields as ticks; false (ticks untouched) unless
// IsConvertibleSystemTime(st).
bool SystemTimeToTicks(const SYSTEMTIME& st, std::uint64_t& ticks);

// The fields as days since 1601-01-01 and the second of that day
// (milliseconds left out); false (outputs untouched) unless
// IsConvertibleSystemTime(st).
bool SystemTimeToDaySecond(const SYSTEMTIME& st, std::uint32_t& day, std::uint32_t& second);

// FileTimeToSystemTime: the fields of a tick count to the millisecond, with
// the day-of-week; false (st untouched) for a count above 0x7FFFFFFFFFFFFFFF
// (counts above kMaxTimeStamp give year 30828, as on Windows).
bool TicksToSystemTime(std::uint64_t ticks, SYSTEMTIME& st);

// VariantTimeToSystemTime: an OLE automation date (days since 1899-12-30;
// the fraction's absolute value is the time of day, also for negative
// dates) to fields rounded to the nearest second, milliseconds 0. False for
// dates outside -657435 < date < 2958466 (years 100 ... 9999), NaN and
// infinities, and when rounding carries past 9999-12-31 23:59:59.
bool VariantTimeToSystemTime(double date, SYSTEMTIME& st);

// SystemTimeToVariantTime: fields to an OLE date, milliseconds ignored.
// False for years outside 100 ... 9999 and for fields out of range (the day
// checked against the month's length).
bool SystemTimeToVariantTime(const SYSTEMTIME& st, double& date);

}  // namespace zorvplatform::calendar
