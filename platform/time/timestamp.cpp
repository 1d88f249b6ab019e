// CTimeStamp: construction, conversion, serialisation and arithmetic.
#include <climits>
#include <cmath>

#include "libplatform/time.h"
#include "platform/base/little_endian.h"
#include "platform/os/clock.h"
#include "platform/time/calendar.h"
#include "platform/time/local_time.h"

namespace zorvplatform {
namespace {

using calendar::kMaxTimeStamp;
using calendar::kNanosecondsPerTick;
using calendar::kTicksPerDay;
using calendar::kTicksPerMicrosecond;
using calendar::kTicksPerMillisecond;
using calendar::kTicksPerSecond;
using calendar::kUnixEpochTicks;

// CTimeStamp keeps a FILETIME tick count, with zero as the earliest time and kMaxTimeStamp as the
// latest. Constructors and arithmetic clamp or saturate into that range. Conversions go through
// calendar helpers that turn ticks to and from SYSTEMTIME, OLE dates and Unix seconds, and text
// input goes through ScanIsoFields. Load reads three record forms, told apart by a leading marker,
// while Save writes only the tick form.
constexpr std::uint32_t kMarkerCurrent = 0x34058974;
constexpr std::uint32_t kMarkerSystemTime = 0x34058973;
// One millisecond as a fraction of a day, 1 / 86,400,000.
constexpr double kDaysPerMillisecond = 1.1574074074074074e-8;

std::uint64_t Ticks(const FILETIME& ft) { return calendar::FileTimeToTicks(ft); }

// value + delta, kept within 0 ... maximum.
std::uint64_t Saturated(std::uint64_t value, std::int64_t delta) {
  // The add wraps as unsigned. A negative signed result means either a positive delta carried past
  // the signed maximum, which saturates high and then to kMaxTimeStamp, or a negative delta went
  // below zero, which gives 0. Tick zero minus one second therefore stays 0.
  std::int64_t sum = static_cast<std::int64_t>(value + static_cast<std::uint64_t>(delta));
  if (sum < 0) sum = delta > 0 ? LLONG_MAX : 0;
  return static_cast<std::uint64_t>(sum) > kMaxTimeStamp ? kMaxTimeStamp : static_cast<std::uint64_t>(sum);
}

// count * factor in ticks; a product beyond 64 bits saturates by the
// count's sign.
std::int64_t Delta(std::int64_t count, std::int64_t factor) {
  std::int64_t delta = 0;
  // __builtin_mul_overflow reports a product beyond 64 bits, so a huge count such as one passed to
  // IncUs saturates instead of wrapping.
  if (__builtin_mul_overflow(count, factor, &delta)) delta = count > 0 ? LLONG_MAX : LLONG_MIN;
  return delta;
}

LONG Clamp32(std::int64_t q) {
  if (q > INT_MAX) return INT_MAX;
  if (q < INT_MIN) return INT_MIN;
  return static_cast<LONG>(q);
}

std::int64_t Difference(const FILETIME& a, const FILETIME& b) {
  // The unsigned subtraction read as signed is negative when a is earlier than b.
  return static_cast<std::int64_t>(Ticks(a) - Ticks(b));
}

// Reads "%hd-%hd-%hdT%hd:%hd:%hd.fraction" as swscanf does: each number
// skips white space, takes an optional sign and at least one digit (0-9);
// literal characters must match exactly; scanning stops at the first
// mismatch. The six fields wrap to 16 bits; the fraction's digits are read
// as a decimal fraction of a second, in nanoseconds (digits past the ninth
// dropped). Returns the count of fields converted.
int ScanIsoFields(const WCHAR* text, WORD* fields[6], long long& nanoseconds) {
  static constexpr WCHAR kSeparators[] = _T("--T::.");
  const WCHAR* p = text;
  // Fields 0-5 are year through second and field 6 is the fraction. Each field after the first
  // must follow its separator from kSeparators, so text ending after the seconds returns 6 and
  // leaves the fraction unread.
  for (int field = 0; field < 7; ++field) {
    if (field > 0) {
      if (*p != kSeparators[field - 1]) return field;
      ++p;
    }
    while (*p != 0 && IsWhiteSpace(*p)) ++p;
    bool negative = false;
    // A minus sign negates the value before the WORD cast, so "-1" stores 65535.
    if (*p == _T('+') || *p == _T('-')) negative = *p++ == _T('-');
    if (!IsDigit(*p)) return field;
    std::uint64_t value = 0;  // the C runtime's scanner wraps, too
    int digits = 0;
    for (; IsDigit(*p); ++p, ++digits) {
      // Only the fraction is capped at 9 digits; the date and time fields keep every digit and
      // wrap.
      if (field < 6 || digits < 9) value = value * 10 + static_cast<std::uint64_t>(*p - _T('0'));
    }
    if (field == 6) {
      // Pads the fraction to nine digits: ".5" gives 500000000 ns and ".1234567" gives 123456700.
      for (; digits < 9; ++digits) value *= 10;
      nanoseconds = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
    } else {
      *fields[field] = static_cast<WORD>(negative ? 0 - value : value);
    }
  }
  return 7;
}

// SYSTEMTIME <-> its 16 little-endian bytes.
SYSTEMTIME SystemTimeFromBytes(const unsigned char* b) {
  WORD w[8];
  for (int i = 0; i < 8; ++i) w[i] = LoadLittleEndian16(b + 2 * i);
  // The words fill SYSTEMTIME in member order: year, month, day of week, day, hour, minute,
  // second, milliseconds.
  return SYSTEMTIME{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
}

}  // namespace

// ---- construction

CTimeStamp::CTimeStamp(bool now) : m_time{0, 0} {
  // Without now the value stays at tick zero, the earliest time.
  if (now) Assign();
}

CTimeStamp::CTimeStamp(const SYSTEMTIME& utc) : m_time{0, 0} {
  std::uint64_t ticks = 0;
  // A SYSTEMTIME that does not convert leaves tick zero.
  if (calendar::SystemTimeToTicks(utc, ticks)) m_time = calendar::TicksToFileTime(ticks);
}

CTimeStamp::CTimeStamp(const double& oleDate) : m_time{0, 0} {
  const double d = oleDate;
  // The date conversion resolves whole seconds only: take the milliseconds
  // out, convert the rest and put them back.
  double f = d - std::floor(d);
  // For a tiny negative d, d - floor(d) can round to exactly 1.0; the second floor maps that back
  // to 0.
  f = f - std::floor(f);
  const double h = f * 24.0;
  const double m = (h - std::floor(h)) * 60.0;
  // The second within the minute is rounded to units of 0.0001 s, and then its millisecond part is
  // rounded to a whole number, which can reach 1000.
  const double t = std::floor((m - std::floor(m)) * 60.0 * 10000.0 + 0.5);
  const double s = t / 10000.0;
  const double ms = std::floor((s - std::floor(s)) * 1000.0 + 0.5);
  SYSTEMTIME st = calendar::PresetSystemTime();
  if (!calendar::VariantTimeToSystemTime(d - ms * kDaysPerMillisecond, st)) return;
  st.wMilliseconds = static_cast<WORD>(ms);
  // A millisecond value rounded up to 1000 carries one second through IncSec and a fresh
  // SYSTEMTIME read from the stepped ticks.
  while (st.wMilliseconds >= 1000) {
    st.wMilliseconds = static_cast<WORD>(st.wMilliseconds - 1000);
    CTimeStamp next(st);
    next.IncSec(1);
    st = calendar::PresetSystemTime();
    calendar::TicksToSystemTime(Ticks(next.m_time), st);
  }
  std::uint64_t ticks = 0;
  if (calendar::SystemTimeToTicks(st, ticks)) m_time = calendar::TicksToFileTime(ticks);
}

CTimeStamp::CTimeStamp(const FILETIME& ft)
    : m_time(calendar::TicksToFileTime(Ticks(ft) > kMaxTimeStamp ? kMaxTimeStamp : Ticks(ft))) {}

CTimeStamp::CTimeStamp(const LONG& unixSeconds) : m_time{0, 0} {
  // A negative count gives the maximum timestamp, not a time before 1970.
  if (unixSeconds < 0) {
    m_time = calendar::TicksToFileTime(kMaxTimeStamp);
    return;
  }
  const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds) * kTicksPerSecond + kUnixEpochTicks;
  m_time = calendar::TicksToFileTime(ticks > kMaxTimeStamp ? kMaxTimeStamp : ticks);
}

CTimeStamp::CTimeStamp(const DWORD& unixSeconds)
    : m_time(calendar::TicksToFileTime((std::uint64_t{unixSeconds} + calendar::kUnixEpochSeconds) *
                                       kTicksPerSecond)) {}

CTimeStamp::CTimeStamp(const WCHAR* text) : m_time{0, 0} {
  if (text == nullptr || *text == 0) return;
  SYSTEMTIME st = calendar::PresetSystemTime();
  long long nanoseconds = 0;
  WORD* fields[6] = {&st.wYear, &st.wMonth, &st.wDay, &st.wHour, &st.wMinute, &st.wSecond};
  const int count = ScanIsoFields(text, fields, nanoseconds);
  std::uint64_t ticks = 0;
  // Fields that were not read keep PresetSystemTime's values, so "2024-05-06" is midnight of that
  // day; a date that does not convert leaves tick zero.
  if (!calendar::SystemTimeToTicks(st, ticks)) return;
  m_time = calendar::TicksToFileTime(ticks);
  // The fraction counts only when every field was read. Its scale comes
  // from its digits alone, so ".5Z" is half a second.
  if (count == 7) IncNs(nanoseconds);
}

void CTimeStamp::Assign() { m_time = calendar::TicksToFileTime(os::NowTicks()); }

// ---- serialisation

void CTimeStamp::Load(CFile* file) {
  unsigned char marker[4] = {};
  // got is kept so that the unmarked form can seek back over exactly the bytes the marker read
  // consumed.
  const UINT got = file->Read(marker, 4);
  const std::uint32_t tag = LoadLittleEndian32(marker);
  if (tag == kMarkerCurrent) {
    unsigned char bytes[8] = {};
    file->Read(bytes, 8);
    const std::uint64_t ticks = LoadLittleEndian64(bytes);
    m_time = calendar::TicksToFileTime(ticks > kMaxTimeStamp ? kMaxTimeStamp : ticks);
    return;
  }
  unsigned char bytes[16] = {};
  SYSTEMTIME st;
  if (tag == kMarkerSystemTime) {
    file->Read(bytes, 16);
    st = SystemTimeFromBytes(bytes);
  } else {
    // The oldest form has no marker: back to the record's start (only as
    // far as the marker read went), a local SYSTEMTIME, 8 ignored bytes.
    if (got > 0) file->Seek(-static_cast<LONGLONG>(got), CFile::current);
    file->Read(bytes, 16);
    file->Seek(8, CFile::current);
    const SYSTEMTIME local = SystemTimeFromBytes(bytes);
    st = local;
    // When the local-to-UTC conversion fails, the local fields are used as UTC.
    if (!SystemLocalToUtc(local, st)) st = local;
  }
  std::uint64_t ticks = 0;
  // If the fields do not convert, m_time keeps the value it had before Load.
  if (calendar::SystemTimeToTicks(st, ticks)) m_time = calendar::TicksToFileTime(ticks);
}

void CTimeStamp::Save(CFile* file) const {
  unsigned char marker[4];
  unsigned char bytes[8];
  StoreLittleEndian32(marker, kMarkerCurrent);
  StoreLittleEndian64(bytes, Ticks(m_time));
  // Only the marked tick form is written: 4 marker bytes and then 8 tick bytes, both
  // little-endian.
  file->Write(marker, 4);
  file->Write(bytes, 8);
}

// ---- conversion

SYSTEMTIME CTimeStamp::GetSystemTime() const {
  SYSTEMTIME st = calendar::PresetSystemTime();
  calendar::TicksToSystemTime(Ticks(m_time), st);
  return st;
}

double CTimeStamp::GetVariantTime() const {
  double date = 0.0;
  // The milliseconds are dropped here, and a failed conversion gives 0.0.
  if (!calendar::SystemTimeToVariantTime(GetSystemTime(), date)) return 0.0;
  return date;
}

double CTimeStamp::GetVariantTimeWithMs() const {
  const SYSTEMTIME st = GetSystemTime();
  double date = 0.0;
  if (!calendar::SystemTimeToVariantTime(st, date)) return 0.0;
  // Adds the milliseconds back as a fraction of a day.
  return date + st.wMilliseconds * kDaysPerMillisecond;
}

FILETIME CTimeStamp::GetFileTime() const { return m_time; }

LONG CTimeStamp::GetUnixTime() const {
  const std::int64_t seconds =
      static_cast<std::int64_t>(Ticks(m_time) - kUnixEpochTicks) / static_cast<std::int64_t>(kTicksPerSecond);
  // Only the low 32 bits of the signed count are kept, so counts beyond the LONG range wrap;
  // before 1970 the division truncates toward zero.
  return static_cast<LONG>(static_cast<std::uint32_t>(seconds));
}

DWORD CTimeStamp::GetUnsignedUnixTime() const {
  const std::int64_t seconds =
      static_cast<std::int64_t>(Ticks(m_time) - kUnixEpochTicks) / static_cast<std::int64_t>(kTicksPerSecond);
  // Clamps to 0 before 1970 and to 0xFFFFFFFF past the 32-bit range.
  if (seconds < 0) return 0;
  return seconds > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(seconds);
}

LONGLONG CTimeStamp::DiffMS64AsUnixTimeMS() const {
  return static_cast<std::int64_t>(Ticks(m_time) - kUnixEpochTicks) /
         static_cast<std::int64_t>(kTicksPerMillisecond);
}

// ---- arithmetic

CTimeStamp& CTimeStamp::IncDay(int days) {
  m_time = calendar::TicksToFileTime(Saturated(Ticks(m_time), Delta(days, kTicksPerDay)));
  return *this;
}

CTimeStamp& CTimeStamp::IncSec(int seconds) {
  m_time = calendar::TicksToFileTime(Saturated(Ticks(m_time), Delta(seconds, kTicksPerSecond)));
  return *this;
}

CTimeStamp& CTimeStamp::IncMS(int ms) {
  m_time = calendar::TicksToFileTime(Saturated(Ticks(m_time), Delta(ms, kTicksPerMillisecond)));
  return *this;
}

CTimeStamp& CTimeStamp::IncUs(long long us) {
  m_time = calendar::TicksToFileTime(Saturated(Ticks(m_time), Delta(us, kTicksPerMicrosecond)));
  return *this;
}

CTimeStamp& CTimeStamp::IncNs(long long ns) {
  // Nanoseconds become ticks by truncating division, so any remainder below one tick is dropped,
  // toward zero for negative counts.
  m_time = calendar::TicksToFileTime(Saturated(Ticks(m_time), ns / kNanosecondsPerTick));
  return *this;
}

LONG CTimeStamp::DiffMS(const CTimeStamp& other) const {
  // The difference is truncated to whole milliseconds and then clamped to the 32-bit range instead
  // of wrapping.
  return Clamp32(Difference(m_time, other.m_time) / static_cast<std::int64_t>(kTicksPerMillisecond));
}

LONG CTimeStamp::DiffSec(const CTimeStamp& other) const {
  return Clamp32(Difference(m_time, other.m_time) / static_cast<std::int64_t>(kTicksPerSecond));
}

LONGLONG CTimeStamp::DiffMS64(const CTimeStamp& other) const {
  return Difference(m_time, other.m_time) / static_cast<std::int64_t>(kTicksPerMillisecond);
}

LONGLONG CTimeStamp::DiffUs(const CTimeStamp& other) const {
  return Difference(m_time, other.m_time) / static_cast<std::int64_t>(kTicksPerMicrosecond);
}

LONGLONG CTimeStamp::DiffNs(const CTimeStamp& other) const {
  // Scaling ticks up to nanoseconds goes through Delta, so a span too long for 64 bits of
  // nanoseconds saturates.
  return Delta(Difference(m_time, other.m_time), kNanosecondsPerTick);
}

namespace {
// Tick counts compare as signed 64-bit numbers; every valid value is
// non-negative, so this is also the unsigned order.
std::int64_t Signed(const CTimeStamp& t) { return static_cast<std::int64_t>(Ticks(t.GetFileTime())); }
}  // namespace

bool operator<(const CTimeStamp& a, const CTimeStamp& b) { return Signed(a) < Signed(b); }
bool operator>(const CTimeStamp& a, const CTimeStamp& b) { return Signed(a) > Signed(b); }
bool operator<=(const CTimeStamp& a, const CTimeStamp& b) { return Signed(a) <= Signed(b); }
bool operator>=(const CTimeStamp& a, const CTimeStamp& b) { return Signed(a) >= Signed(b); }
bool operator==(const CTimeStamp& a, const CTimeStamp& b) { return Signed(a) == Signed(b); }
bool operator!=(const CTimeStamp& a, const CTimeStamp& b) { return Signed(a) != Signed(b); }

// ---- day helpers

CTimeStamp GetMidnight(const CTimeStamp& t) {
  // Midnight of the UTC day; GetMidnightToday and the elapsed-seconds helpers both work on this
  // UTC day.
  SYSTEMTIME st = t.GetSystemTime();
  st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;
  return CTimeStamp(st);
}

CTimeStamp CTimeStamp::GetMidnightToday() { return GetMidnight(CTimeStamp(true)); }

// Seconds since UTC midnight, from 0 to 86399 for a valid time.
DWORD GetElapsedSecondsInDay(const CTimeStamp& t) { return static_cast<DWORD>(t.DiffSec(GetMidnight(t))); }

DWORD CTimeStamp::GetSecondsForToday(const CTimeStamp& t) { return GetElapsedSecondsInDay(t); }

DWORD GetRemainingSecInDay(const CTimeStamp& t) {
  SYSTEMTIME local = calendar::PresetSystemTime();
  // Unlike the helpers above, this one works in system-local time, and a failed conversion leaves
  // the preset.
  UtcToSystemLocal(t.GetSystemTime(), local);
  SYSTEMTIME midnight = local;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  CTimeStamp next(midnight);
  next.IncDay(1);
  // Both ends are local wall times turned into ticks as if they were UTC, so 23:59:30 local gives
  // 30 whatever the zone's offset.
  return static_cast<DWORD>(next.DiffSec(CTimeStamp(local)));
}

DWORD CTimeStamp::GetTimeRemainingTodaySec() { return GetRemainingSecInDay(CTimeStamp(true)); }

// ---- validity

bool IsValidSystemTime(const SYSTEMTIME& st) {
  // Each field is checked only against its own range: the day is not compared with the month's
  // length, and wDayOfWeek is not checked.
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= 31 && st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

bool IsValidFileTime(const FILETIME& ft) { return Ticks(ft) <= kMaxTimeStamp; }

FILETIME GetMaxFileTime() { return calendar::TicksToFileTime(kMaxTimeStamp); }

bool IsValidVariantTime(double date) { return date >= -109205.0 && date <= 10565737.0; }

}  // namespace zorvplatform
