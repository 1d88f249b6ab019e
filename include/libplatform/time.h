// Time: the UTC time stamp CTimeStamp, its arithmetic and text forms, the
// calendar wrapper CSystemTime with UTC/local conversion, and the time-zone
// catalogue CTimeZone (timezone.h).
//
// Types of the Windows interface keep their widths: `long` there is 32 bits,
// so the Unix-seconds constructors take LONG and DWORD, and the 32-bit
// results are LONG and DWORD. Nothing here throws unless a CFile does.
#pragma once

#include "libplatform/core.h"

namespace zorvplatform {

// One UTC instant: an unsigned 64-bit count of 100 ns ticks since 1601-01-01
// 00:00:00 UTC, always within 0 ... 0x7FFF35F4F06C58F0 (30827-12-31
// 23:59:59.999). Zero is the unset value that failed conversions leave. A
// plain 8-byte value; concurrent use of one object needs the caller's lock.
class PLATFORM_API CTimeStamp {
 public:
  // Zero, or the current UTC time (clock_gettime(CLOCK_REALTIME)).
  CTimeStamp(bool now = false);  // NOLINT: implicit, as in the interface
  // The fields taken as UTC; zero when they do not form a valid time (a day
  // beyond the month's length included).
  CTimeStamp(const SYSTEMTIME& utc);  // NOLINT
  // OLE automation date (days since 1899-12-30 00:00), to the millisecond;
  // zero outside years 1601 ... 9999, for NaN and infinities.
  CTimeStamp(const double& oleDate);  // NOLINT
  // The tick count; above the maximum, the maximum.
  CTimeStamp(const FILETIME& ft);  // NOLINT
  // Signed 32-bit Unix seconds; a negative value gives the maximum.
  CTimeStamp(const LONG& unixSeconds);  // NOLINT
  // Unsigned 32-bit Unix seconds (up to 2106-02-07 06:28:15).
  CTimeStamp(const DWORD& unixSeconds);  // NOLINT
  // ISO-like text "Y-M-DTh:m:s.fraction" (trailing fields optional, the
  // fraction's digits to the 100 ns, anything after them ignored). Null or
  // empty text gives zero; text matching no field gives 2000-01-01 00:00:00;
  // an invalid field gives zero.
  CTimeStamp(const WCHAR* text);  // NOLINT
  CTimeStamp(const CTimeStamp&) = default;
  CTimeStamp(CTimeStamp&&) = default;
  CTimeStamp& operator=(const CTimeStamp&) = default;
  CTimeStamp& operator=(CTimeStamp&&) = default;

  // Sets the value to the current UTC time.
  void Assign();

  // Reads one serialised time stamp at the file's position: the 12-byte
  // form (marker 0x34058974, ticks), the 20-byte form (marker 0x34058973,
  // UTC SYSTEMTIME) or the oldest 24-byte form (local SYSTEMTIME, 8 ignored
  // bytes), all little-endian. A record whose fields do not convert leaves
  // the value as it was; bytes the file does not deliver count as zero. The
  // file's exceptions pass through.
  void Load(CFile* file);
  // Writes the 12-byte form (two Writes: 4-byte marker, 8-byte ticks).
  void Save(CFile* file) const;

  // UTC fields to the millisecond.
  SYSTEMTIME GetSystemTime() const;
  // OLE date to the whole second; 0.0 for years above 9999.
  double GetVariantTime() const;
  // GetVariantTime plus the milliseconds as a fraction of a day.
  double GetVariantTimeWithMs() const;
  // The tick count.
  FILETIME GetFileTime() const;
  // Unix seconds (truncated toward zero) cut to their low 32 bits.
  LONG GetUnixTime() const;
  // Unix seconds clamped to 0 ... 0xFFFFFFFF.
  DWORD GetUnsignedUnixTime() const;
  // Milliseconds since the Unix epoch, negative before 1970.
  LONGLONG DiffMS64AsUnixTimeMS() const;

  // Steps that saturate at zero and at the maximum; each returns *this.
  CTimeStamp& IncDay(int days);     // steps by days of 24 hours
  CTimeStamp& IncSec(int seconds);  // steps by seconds
  CTimeStamp& IncMS(int ms);        // steps by milliseconds
  CTimeStamp& IncUs(long long us);  // steps by microseconds (10 ticks each)
  CTimeStamp& IncNs(long long ns);  // ns / 100 ticks, truncated toward zero

  // this - other, truncated toward zero. DiffMS and DiffSec saturate to the
  // 32-bit range, DiffNs to the 64-bit range.
  LONG DiffMS(const CTimeStamp& other) const;        // in milliseconds, saturated to 32 bits
  LONG DiffSec(const CTimeStamp& other) const;       // in seconds, saturated to 32 bits
  LONGLONG DiffMS64(const CTimeStamp& other) const;  // in milliseconds
  LONGLONG DiffUs(const CTimeStamp& other) const;    // in microseconds
  LONGLONG DiffNs(const CTimeStamp& other) const;    // in nanoseconds, saturated to 64 bits

  // Midnight at the start of the current UTC day.
  static CTimeStamp GetMidnightToday();
  // GetElapsedSecondsInDay(t).
  static DWORD GetSecondsForToday(const CTimeStamp& t);
  // GetRemainingSecInDay of the current time.
  static DWORD GetTimeRemainingTodaySec();

  // "YYYY-MM-DDThh:mm:ss.mmm" in UTC; the text constructor reads it back.
  CString ToString() const;
  // "YYYY-MM-DDThh:mm:ss.nnnnnnnnn" in UTC (last two digits always 00); the
  // text constructor reads it back to the tick.
  CString ToStringHr() const;

  // The local time of day (system zone) in the regional format. `size`
  // counts units with the terminator. Without withMilliseconds or truncate
  // the time is rounded to the second. A buffer too small is filled with
  // size - 1 "#" and the terminator; a null buffer or zero size does
  // nothing. Never throws.
  void FormatTime(WCHAR* buffer, unsigned int size, bool withSeconds, bool withMilliseconds,
                  bool truncate) const;
  // As the buffer form of FormatTime, into `text` (replaced).
  void FormatTime(CString& text, bool withSeconds, bool withMilliseconds, bool truncate) const;
  // The local date (system zone) in the regional format; as FormatTime for
  // buffers.
  void FormatDate(WCHAR* buffer, unsigned int size) const;
  // As the buffer form of FormatDate, into `text` (replaced).
  void FormatDate(CString& text) const;

 private:
  FILETIME m_time;
};

// Comparisons of the instants.
PLATFORM_API bool operator<(const CTimeStamp& a, const CTimeStamp& b);   // a is earlier than b
PLATFORM_API bool operator>(const CTimeStamp& a, const CTimeStamp& b);   // a is later than b
PLATFORM_API bool operator<=(const CTimeStamp& a, const CTimeStamp& b);  // a is not later than b
PLATFORM_API bool operator>=(const CTimeStamp& a, const CTimeStamp& b);  // a is not earlier than b
PLATFORM_API bool operator==(const CTimeStamp& a, const CTimeStamp& b);  // the same instant
PLATFORM_API bool operator!=(const CTimeStamp& a, const CTimeStamp& b);  // different instants

// Year 1601 ... 30827, month 1 ... 12, day 1 ... 31 (not checked against the
// month), hour <= 23, minute <= 59, second <= 59, milliseconds <= 999.
PLATFORM_API bool IsValidSystemTime(const SYSTEMTIME& st);
// At most 0x7FFF35F4F06C58F0.
PLATFORM_API bool IsValidFileTime(const FILETIME& ft);
// The latest valid time stamp, 0x7FFF35F4F06C58F0 (30827-12-31
// 23:59:59.999).
PLATFORM_API FILETIME GetMaxFileTime();
// -109205.0 <= date <= 10565737.0; false for NaN.
PLATFORM_API bool IsValidVariantTime(double date);

// Midnight at the start of t's UTC day.
PLATFORM_API CTimeStamp GetMidnight(const CTimeStamp& t);
// Whole seconds since t's UTC midnight: 0 ... 86399.
PLATFORM_API DWORD GetElapsedSecondsInDay(const CTimeStamp& t);
// Whole seconds from t to the next midnight of its local wall-clock day
// (system zone): 0 ... 86400; a daylight-saving change is not counted.
PLATFORM_API DWORD GetRemainingSecInDay(const CTimeStamp& t);

// Discards the regional format cache; the next FormatTime/FormatDate reads
// the settings again. The settings are the user's LC_TIME locale, overridden
// key by key by the [intl] section of the file named by PLATFORM_INTL_PROFILE.
PLATFORM_API void RefreshDateTimeFormat();

// One SYSTEMTIME, UTC or local as the caller knows; not validated. A plain
// 16-byte value.
class PLATFORM_API CSystemTime {
 public:
  // The current UTC time, or 1601-01-01 00:00:00.000 (day-of-week 1).
  CSystemTime(bool now = false);  // NOLINT
  // The UTC fields of `utc`; a copy of `st`.
  CSystemTime(const CTimeStamp& utc);  // NOLINT
  CSystemTime(const SYSTEMTIME& st);   // NOLINT
  CSystemTime(const CSystemTime&) = default;
  CSystemTime(CSystemTime&&) = default;
  CSystemTime& operator=(const CSystemTime&) = default;
  CSystemTime& operator=(CSystemTime&&) = default;

  // The fields.
  operator const SYSTEMTIME&() const { return m_st; }  // NOLINT

  // fullYear: the year, a stored year 0 ... 89 read as 2000 ... 2089 and
  // 90 ... 99 as 1990 ... 1999; otherwise the year modulo 100.
  DWORD GetYear(bool fullYear) const;
  DWORD GetMonth() const { return m_st.wMonth; }  // the month (1 ... 12), as stored
  DWORD GetDay() const { return m_st.wDay; }      // the day of the month, as stored
  // As stored (0 = Sunday); never recomputed.
  DWORD GetDayOfWeek() const { return m_st.wDayOfWeek; }
  // hours24 false: hours above 12 less 12 (0 stays 0, 12 stays 12).
  DWORD GetHour(bool hours24) const;
  DWORD GetMinute() const { return m_st.wMinute; }              // the minute, as stored
  DWORD GetSecond() const { return m_st.wSecond; }              // the second, as stored
  DWORD GetMilliseconds() const { return m_st.wMilliseconds; }  // the milliseconds, as stored

  // Steps the fields as if they were UTC, saturating at 1601-01-01 and at
  // the maximum time stamp; the day-of-week is recomputed. Fields that do
  // not form a valid time are stepped from 1601-01-01 00:00:00.
  void IncDay(int days);
  // Steps by seconds, as IncDay steps by days.
  void IncSec(int seconds);

  // Each sets one field to zero, leaving the others.
  void ZeroHour() { m_st.wHour = 0; }                  // the hour
  void ZeroMinute() { m_st.wMinute = 0; }              // the minute
  void ZeroSecond() { m_st.wSecond = 0; }              // the second
  void ZeroMilliSeconds() { m_st.wMilliseconds = 0; }  // the milliseconds

 private:
  SYSTEMTIME m_st;
};

// CSystemTime(st).GetYear(fullYear).
PLATFORM_API unsigned int GetYearFromSystemTime(const SYSTEMTIME& st, bool fullYear);
// CSystemTime(st).GetHour(hours24).
PLATFORM_API unsigned int GetHourFromSystemTime(const SYSTEMTIME& st, bool hours24);
// UTC fields to the system zone's local time (TZ, else /etc/localtime, with
// its rule history), and back. A failed conversion (invalid fields, result
// outside the calendar) gives 2000-01-01 00:00:00.000. A local time that a
// change repeats or skips is read as daylight time, as the conversions with
// an explicit zone read it: a repeated time gives its first occurrence, a
// skipped one is read with the offset in force after the change (02:30 on
// the morning New York springs forward is 06:30 UTC).
PLATFORM_API CSystemTime ConvertUtcToLocal(const SYSTEMTIME& utc);
// Local time of the system zone to UTC, by the rules of ConvertUtcToLocal.
PLATFORM_API CSystemTime ConvertLocalToUtc(const SYSTEMTIME& local);

}  // namespace zorvplatform

#include "libplatform/timezone.h"
