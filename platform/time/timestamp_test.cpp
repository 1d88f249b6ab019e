// CTimeStamp: constructors, conversions, serialisation, arithmetic, day
// helpers and the validity functions.
#include <climits>
#include <cmath>
#include <limits>

#include "libplatform/time.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace zorvplatform {
namespace {

using testsupport::U8;

// Largest tick count a CTimeStamp holds; FromTicks(kMax).ToString() reads
// 30827-12-31T23:59:59.999, and every clamping case below lands on it.
constexpr ULONGLONG kMax = 0x7FFF35F4F06C58F0;
// Tick count that CTimeStamp(LONG{0}) produces, the point where GetUnixTime() returns 0.
constexpr ULONGLONG kUnixEpoch = 116444736000000000;

// Joins the FILETIME's high and low halves into one 64-bit count of 100 ns ticks, so expectations
// can compare plain integers.
ULONGLONG Ticks(const CTimeStamp& t) {
  const FILETIME ft = t.GetFileTime();
  return (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

// Splits a tick count into the low and high DWORD halves of a FILETIME. Values above kMax are
// passed on unchanged, and the constructor clamps them.
CTimeStamp FromTicks(ULONGLONG ticks) {
  return CTimeStamp(FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)});
}

CTimeStamp At(const WCHAR* iso) { return CTimeStamp(iso); }

// ToStringHr gives nine fraction digits, so a single 100 ns tick shows up as "00000100".
std::string Iso(const CTimeStamp& t) { return U8(t.ToStringHr()); }

// Any FILETIME above kMax is clamped to kMax, including ones with the top bit set. Negative LONG
// seconds clamp to kMax, not to zero.
TEST(TimeStampConstruct, RawValuesClamp) {
  EXPECT_EQ(Ticks(CTimeStamp()), 0u);
  EXPECT_EQ(Ticks(CTimeStamp(FILETIME{0xF06C58F0, 0x7FFF35F4})), kMax);
  EXPECT_EQ(Ticks(CTimeStamp(FILETIME{0xF06C58F1, 0x7FFF35F4})), kMax);
  EXPECT_EQ(Ticks(CTimeStamp(FILETIME{0, 0x80000000})), kMax);
  EXPECT_EQ(Ticks(CTimeStamp(FILETIME{0xFFFFFFFF, 0xFFFFFFFF})), kMax);

  EXPECT_EQ(Ticks(CTimeStamp(LONG{-1})), kMax);
  EXPECT_EQ(Ticks(CTimeStamp(LONG{INT_MIN})), kMax);
  const CTimeStamp epoch(LONG{0});
  EXPECT_EQ(Ticks(epoch), kUnixEpoch);
  EXPECT_EQ(epoch.GetUnixTime(), 0);
  EXPECT_EQ(epoch.DiffMS64AsUnixTimeMS(), 0);
  EXPECT_EQ(Iso(CTimeStamp(LONG{INT_MAX})), "2038-01-19T03:14:07.000000000");

  // The DWORD overload reads all 32 bits as unsigned seconds, so 0xFFFFFFFF reaches past the
  // signed 2038 limit.
  const CTimeStamp last(DWORD{0xFFFFFFFF});
  EXPECT_EQ(Iso(last), "2106-02-07T06:28:15.000000000");
  EXPECT_EQ(last.GetUnsignedUnixTime(), 0xFFFFFFFFu);
  EXPECT_EQ(CTimeStamp().GetUnsignedUnixTime(), 0u);
  EXPECT_EQ(CTimeStamp().GetUnixTime(), 1240428288);  // low 32 bits of -11644473600
  // Unsigned seconds saturate at 0xFFFFFFFF when the stamp lies beyond their range.
  EXPECT_EQ(FromTicks(kMax).GetUnsignedUnixTime(), 0xFFFFFFFFu);
  EXPECT_EQ(FromTicks(kUnixEpoch - 15000).DiffMS64AsUnixTimeMS(), -1);  // truncated toward zero
  // 15000000 ticks is 1.5 s before the epoch. Like the millisecond case above it, this gives -1,
  // not -2.
  EXPECT_EQ(FromTicks(kUnixEpoch - 15000000).GetUnixTime(), -1);
}

TEST(TimeStampConstruct, SystemTimeAndNow) {
  // A valid SYSTEMTIME converts exactly. An impossible date (29 February in a non-leap year) or
  // year 1600 yields tick 0, and the last representable instant yields kMax.
  EXPECT_EQ(Iso(CTimeStamp(SYSTEMTIME{2024, 2, 0, 29, 23, 59, 59, 999})), "2024-02-29T23:59:59.999000000");
  EXPECT_EQ(Ticks(CTimeStamp(SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0})), 0u);
  EXPECT_EQ(Ticks(CTimeStamp(SYSTEMTIME{1600, 12, 0, 31, 0, 0, 0, 0})), 0u);
  EXPECT_EQ(Ticks(CTimeStamp(SYSTEMTIME{30827, 12, 0, 31, 23, 59, 59, 999})), kMax);

  // CTimeStamp(true) and Assign() both read the clock, so the three stamps taken in order must not
  // decrease.
  const CTimeStamp before(true);
  CTimeStamp now;
  now.Assign();
  const CTimeStamp after(true);
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  EXPECT_GT(now, At(_T("2026-01-01")));
}

// The integer part of an OLE date counts days from 1899-12-30, and the absolute fraction is the
// time of day. So -1.25 is the day before, at 06:00. Values before 1601, past 9999, NaN or
// infinite all produce tick 0, which prints as 1601-01-01.
TEST(TimeStampConstruct, OleDates) {
  struct Row {
    double date;
    const char* want;
  } rows[] = {
      {0.0, "1899-12-30T00:00:00.000"},
      {0.5, "1899-12-30T12:00:00.000"},
      {45000.25, "2023-03-15T06:00:00.000"},
      {45000.5 + 123 / 86400000.0, "2023-03-15T12:00:00.123"},
      {1.0 + 0.9996 / 86400.0, "1899-12-31T00:00:01.000"},  // milliseconds round to 1000
      {1.0 + 59.9996 / 86400.0, "1899-12-31T00:01:00.000"},
      {2958465.0 + 86399.999 / 86400.0, "9999-12-31T23:59:59.999"},
      {-1.25, "1899-12-29T06:00:00.000"},
      {-109205.0, "1601-01-01T00:00:00.000"},
      {-109206.0, "1601-01-01T00:00:00.000"},  // year 1600: zero
      {2958466.0, "1601-01-01T00:00:00.000"},
      {std::numeric_limits<double>::quiet_NaN(), "1601-01-01T00:00:00.000"},
      {std::numeric_limits<double>::infinity(), "1601-01-01T00:00:00.000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.date);
    // ToString prints milliseconds only, so each row is checked at that precision.
    EXPECT_EQ(U8(CTimeStamp(row.date).ToString()), row.want);
  }
}

TEST(TimeStampConvert, OleDatesRoundTripToTheMillisecond) {
  const CTimeStamp t = At(_T("2024-05-06T07:08:09.123"));
  // GetVariantTime drops the milliseconds, and GetVariantTimeWithMs keeps them.
  EXPECT_EQ(t.GetVariantTime(), CTimeStamp(_T("2024-05-06T07:08:09")).GetVariantTime());
  // 45418 is the day number of the date, and 7*3600+8*60+9 = 25689 seconds gives the fraction.
  EXPECT_DOUBLE_EQ(t.GetVariantTime(), 45418.0 + (7 * 3600 + 8 * 60 + 9) / 86400.0);
  EXPECT_EQ(CTimeStamp(t.GetVariantTimeWithMs()), t);
  // A stamp past year 9999 has no OLE date.
  EXPECT_EQ(At(_T("10000-01-01")).GetVariantTime(), 0.0);
  EXPECT_EQ(At(_T("10000-01-01")).GetVariantTimeWithMs(), 0.0);
  // Samples ticks across the range at a fixed stride. Each sample is rounded down to a whole
  // millisecond (10000 ticks) before checking that it survives the OLE conversion both ways.
  for (ULONGLONG ticks = 0; ticks < 2650467743990000000ull; ticks += 79197967977773ull) {
    const CTimeStamp s = FromTicks(ticks - ticks % 10000);
    ASSERT_EQ(CTimeStamp(s.GetVariantTimeWithMs()), s) << Iso(s);
  }
}

TEST(TimeStampConstruct, Text) {
  struct Row {
    const WCHAR* text;
    const char* want;
  } rows[] = {
      {_T("2024-02-29T23:59:59.9999999"), "2024-02-29T23:59:59.999999900"},
      {_T("2024-02-29T23:59:59"), "2024-02-29T23:59:59.000000000"},
      {_T("2024-05-06"), "2024-05-06T00:00:00.000000000"},
      {_T("2024-05-06T07"), "2024-05-06T07:00:00.000000000"},
      {_T("2024-02-30T00:00:00.5"), "1601-01-01T00:00:00.000000000"},
      {_T("xyz"), "2000-01-01T00:00:00.000000000"},
      {_T(""), "1601-01-01T00:00:00.000000000"},
      {_T("2024-01-01T00:00:00.5Z"), "2024-01-01T00:00:00.500000000"},  // the fraction's digits alone count
      {_T("2024-01-01T00:00:00.5"), "2024-01-01T00:00:00.500000000"},
      {_T("2024-01-01T00:00:00.1234567891"), "2024-01-01T00:00:00.123456700"},
      {_T("2024-01-01T00:00:00.000000099"), "2024-01-01T00:00:00.000000000"},
      {_T("2024-01-01T00:00:00.000000150"), "2024-01-01T00:00:00.000000100"},
      {_T("2024-01-01T00:00:01.-5"), "2024-01-01T00:00:00.500000000"},  // a signed fraction subtracts
      {_T("2024-01-01t00:00:00"), "2024-01-01T00:00:00.000000000"},     // lower-case t ends the scan
      {_T(" 2024- 1- 2T 3: 4: 5. 6"), "2024-01-02T03:04:05.600000000"},
      {_T("2024-01-01T00:00:00.99999999999999999999999"), "2024-01-01T00:00:00.999999900"},
      {_T("2024-01-01T00:00:00.25 trailing text"), "2024-01-01T00:00:00.250000000"},
      {_T("2024-01-01T00:00:00."), "2024-01-01T00:00:00.000000000"},
      {_T("30827-12-31T23:59:59.9999999"), "30827-12-31T23:59:59.999000000"},  // clamped to the maximum
      {_T("1601-01-01T00:00:00.-1"), "1601-01-01T00:00:00.000000000"},
      {_T("-1-01-01"), "1601-01-01T00:00:00.000000000"},
      {_T("2024-13-01"), "1601-01-01T00:00:00.000000000"},
      {_T("99999999999999999999999999-1-1"), "1601-01-01T00:00:00.000000000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(CString(row.text)));
    EXPECT_EQ(Iso(CTimeStamp(row.text)), row.want);
  }
  // A null text pointer gives tick 0, the same as empty text.
  EXPECT_EQ(Ticks(CTimeStamp(static_cast<const WCHAR*>(nullptr))), 0u);
}

// ToStringHr round-trips every tick exactly. ToString loses everything below a millisecond: 9999
// ticks comes back as 0, and 10000 comes back unchanged.
TEST(TimeStampText, FixedFormsRoundTrip) {
  EXPECT_EQ(U8(CTimeStamp().ToString()), "1601-01-01T00:00:00.000");
  EXPECT_EQ(U8(FromTicks(kMax).ToString()), "30827-12-31T23:59:59.999");
  const CTimeStamp t = At(_T("2024-05-06T07:08:09")).IncNs(100);
  EXPECT_EQ(U8(t.ToStringHr()), "2024-05-06T07:08:09.000000100");
  for (ULONGLONG ticks : {ULONGLONG{0}, ULONGLONG{1}, ULONGLONG{9999}, ULONGLONG{10000},
                          ULONGLONG{133595424001234567}, kMax - 1, kMax}) {
    const CTimeStamp s = FromTicks(ticks);
    SCOPED_TRACE(ticks);
    EXPECT_EQ(CTimeStamp(s.ToStringHr()), s);
    EXPECT_EQ(Ticks(CTimeStamp(s.ToString())), ticks - ticks % 10000);
  }
}

// Save writes a four-byte header followed by the ticks in little-endian order. Load must take
// exactly those 12 bytes and leave the appended "tail" unread.
TEST(TimeStampSerialise, SaveWritesTwelveBytesAndLoadReadsThemBack) {
  testsupport::MemoryFile file;
  const CTimeStamp t = FromTicks(0x0123456789ABCDEFull);
  t.Save(&file);
  EXPECT_EQ(testsupport::Hex(file.bytes()), "74 89 05 34 ef cd ab 89 67 45 23 01");
  file.Write("tail", 4);
  file.SeekToBegin();
  CTimeStamp back;
  back.Load(&file);
  EXPECT_EQ(back, t);
  EXPECT_EQ(file.GetPosition(), 12u);
}

// Each int is narrowed to one char, so byte values above 0x7F can be written as plain numbers.
std::string Record(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// Load recognises several record forms by their leading bytes. When a record is invalid or too
// short to hold a form, the stamp keeps its earlier value ("before"). For a short current-form
// record, only the bytes present fill the ticks: 0x0201 is 513 ticks, or 51300 ns.
TEST(TimeStampSerialise, LoadsEveryFormAndSurvivesShortRecords) {
  testsupport::ScopedTZ tz("CET-1CEST,M3.5.0,M10.5.0/3");
  const CTimeStamp before = At(_T("2001-02-03T04:05:06.007"));
  struct Row {
    const char* name;
    std::string bytes;
    std::string want;
    ULONGLONG position;
  } rows[] = {
      {"above the maximum", Record({0x74, 0x89, 0x05, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "30827-12-31T23:59:59.999000000", 12},
      {"current form, short ticks", Record({0x74, 0x89, 0x05, 0x34, 0x01, 0x02}),
       "1601-01-01T00:00:00.000051300", 6},
      {"UTC SYSTEMTIME form",
       Record({0x73, 0x89, 0x05, 0x34, 0xE8, 0x07, 5, 0, 1, 0, 6, 0, 7, 0, 8, 0, 9, 0, 0x7B, 0}),
       "2024-05-06T07:08:09.123000000", 20},
      {"UTC SYSTEMTIME form, invalid", Record({0x73, 0x89, 0x05, 0x34, 0xE8, 0x07, 2, 0, 1, 0, 30, 0}),
       Iso(before), 12},
      {"oldest form, local summer time",
       Record({0xE8, 0x07, 7, 0, 1, 0, 1, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xAA}),
       "2024-07-01T10:00:00.000000000", 24},
      {"oldest form, local winter time",
       Record({0xE8, 0x07, 1, 0, 1, 0, 1, 0, 12, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
       "2024-01-01T11:00:00.000000000", 24},
      {"empty", "", Iso(before), 8},
      {"two bytes", Record({0xE8, 0x07}), Iso(before), 10},
  };
  // In the oldest form, 12:00 local time in the pinned zone reads as 10:00 UTC in summer (UTC+2)
  // and as 11:00 UTC in winter (UTC+1).
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The oldest form is local time: its rows need the pinned zone.
    if (!tz.pinned() && std::string(row.name).rfind("oldest", 0) == 0) continue;
    testsupport::MemoryFile file(row.bytes);
    CTimeStamp t = before;
    t.Load(&file);
    EXPECT_EQ(Iso(t), row.want);
    EXPECT_EQ(file.GetPosition(), row.position);
  }
}

// Every Inc* step saturates at 0 or kMax rather than wrapping. Steps below one tick truncate
// toward zero: 99 ns changes nothing, and ±150 ns moves exactly one tick.
TEST(TimeStampArithmetic, StepsSaturate) {
  const CTimeStamp zero;
  const CTimeStamp max = FromTicks(kMax);
  const CTimeStamp mid = At(_T("2024-02-28T12:00"));
  struct Row {
    const char* name;
    CTimeStamp got;
    CTimeStamp want;
  } rows[] = {
      {"IncDay(1)", CTimeStamp(mid).IncDay(1), At(_T("2024-02-29T12:00"))},
      {"IncDay(-1) on zero", CTimeStamp(zero).IncDay(-1), zero},
      {"IncSec(1) on max", CTimeStamp(max).IncSec(1), max},
      {"IncDay(INT_MAX)", CTimeStamp(mid).IncDay(INT_MAX), max},
      {"IncDay(INT_MIN)", CTimeStamp(mid).IncDay(INT_MIN), zero},
      {"IncDay(INT_MAX) on zero", CTimeStamp(zero).IncDay(INT_MAX), max},
      // 21350399 days wrap a 64-bit product to a small positive step.
      {"IncDay(21350399)", CTimeStamp(zero).IncDay(21350399), max},
      {"IncUs(2e18)", CTimeStamp(zero).IncUs(2000000000000000000), max},
      {"IncUs(-2e18)", CTimeStamp(max).IncUs(-2000000000000000000), zero},
      {"IncUs(LLONG_MAX)", CTimeStamp(mid).IncUs(LLONG_MAX), max},
      {"IncUs(LLONG_MIN)", CTimeStamp(mid).IncUs(LLONG_MIN), zero},
      {"IncMS(-1) on zero", CTimeStamp(zero).IncMS(-1), zero},
      {"IncMS(1) on zero", CTimeStamp(zero).IncMS(1), FromTicks(10000)},
      {"IncNs(99)", CTimeStamp(mid).IncNs(99), mid},
      {"IncNs(150)", CTimeStamp(mid).IncNs(150), FromTicks(Ticks(mid) + 1)},
      {"IncNs(-150)", CTimeStamp(mid).IncNs(-150), FromTicks(Ticks(mid) - 1)},
      {"IncNs(LLONG_MAX) on max", CTimeStamp(max).IncNs(LLONG_MAX), max},
      {"IncSec(INT_MIN)", CTimeStamp(mid).IncSec(INT_MIN), At(_T("1956-02-10T08:45:52"))},
      {"IncUs(-1) on one tick", FromTicks(1).IncUs(-1), zero},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Iso(row.got), Iso(row.want));
  }
}

// Thirty days is 2592000000 ms, which exceeds INT_MAX (2147483647), so the 32-bit DiffMS saturates
// in both directions while DiffMS64 stays exact.
TEST(TimeStampArithmetic, DifferencesTruncateAndSaturate) {
  const CTimeStamp a = At(_T("2024-01-01"));
  const CTimeStamp b = CTimeStamp(a).IncDay(30);
  EXPECT_EQ(b.DiffMS(a), INT_MAX);
  EXPECT_EQ(a.DiffMS(b), INT_MIN);
  EXPECT_EQ(b.DiffMS64(a), 2592000000);
  EXPECT_EQ(a.DiffMS64(b), -2592000000);
  EXPECT_EQ(b.DiffSec(a), 2592000);
  EXPECT_EQ(FromTicks(kMax).DiffSec(CTimeStamp()), INT_MAX);

  // 1500 µs is 1.5 ms, and DiffMS truncates it to 1 in one direction and -1 in the other.
  const CTimeStamp c = CTimeStamp(a).IncUs(1500);
  EXPECT_EQ(c.DiffMS(a), 1);
  EXPECT_EQ(a.DiffMS(c), -1);
  EXPECT_EQ(c.DiffUs(a), 1500);
  EXPECT_EQ(FromTicks(Ticks(a) + 1).DiffNs(a), 100);
  // kMax ticks times 100 overflows a 64-bit nanosecond count, so DiffNs saturates to LLONG_MAX or
  // LLONG_MIN.
  EXPECT_EQ(FromTicks(kMax).DiffNs(CTimeStamp()), LLONG_MAX);
  EXPECT_EQ(CTimeStamp().DiffNs(FromTicks(kMax)), LLONG_MIN);
}

// A difference of a single tick is enough to order two stamps, which shows the operators compare
// the raw tick count.
TEST(TimeStampArithmetic, ComparisonsFollowTheTicks) {
  const CTimeStamp a = At(_T("2024-01-01"));
  const CTimeStamp same = a;
  const CTimeStamp later = FromTicks(Ticks(a) + 1);
  EXPECT_TRUE(a == same && !(a != same) && a <= same && a >= same && !(a < same) && !(a > same));
  EXPECT_TRUE(a < later && a <= later && a != later && !(a == later) && !(a > later) && !(a >= later));
  EXPECT_TRUE(later > a && later >= a);
  EXPECT_TRUE(CTimeStamp() < FromTicks(kMax));
}

// The test pins a zone nine hours ahead of UTC, but the results still follow the UTC day, so these
// helpers ignore the local zone. 01:02:03 gives 3600+120+3 = 3723 seconds.
TEST(TimeStampDay, MidnightAndElapsedAreUtc) {
  testsupport::ScopedTZ tz("JST-9");
  EXPECT_EQ(Iso(GetMidnight(At(_T("2024-03-10T23:59:59.999")))), "2024-03-10T00:00:00.000000000");
  EXPECT_EQ(Iso(GetMidnight(At(_T("2024-03-10")))), "2024-03-10T00:00:00.000000000");
  EXPECT_EQ(GetElapsedSecondsInDay(At(_T("2024-03-10T00:00:00.999"))), 0u);
  EXPECT_EQ(GetElapsedSecondsInDay(At(_T("2024-03-10T23:59:59.999"))), 86399u);
  EXPECT_EQ(CTimeStamp::GetSecondsForToday(At(_T("2024-03-10T01:02:03"))), 3723u);
}

// Counts the wall-clock seconds to local midnight. A partly elapsed second counts as past, so
// 23:59:59.500 leaves 0. On the day summer time starts, 08:00 UTC is 04:00 EDT, which leaves 20
// wall-clock hours even though that day has only 23.
TEST(TimeStampDay, RemainingSecondsAreLocalWallClock) {
  PIN_TZ_OR_SKIP("EST5EDT,M3.2.0,M11.1.0");
  struct Row {
    const WCHAR* utc;
    DWORD want;
  } rows[] = {
      {_T("2024-01-02T04:59:59.500"), 0},             // 23:59:59.500 local
      {_T("2024-01-02T05:00:00"), 86400},             // local midnight
      {_T("2024-01-02T05:00:00.001"), 86399},         // a started second counts as past
      {_T("2024-03-10T05:00:00"), 86400},             // midnight of the 23-hour day: wall clock
      {_T("2024-03-10T08:00:00"), 86400 - 4 * 3600},  // 04:00 EDT
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(CString(row.utc)));
    EXPECT_EQ(GetRemainingSecInDay(At(row.utc)), row.want);
  }
  // This reads the live clock, so only the 0 to 86400 range can be checked.
  const DWORD now = CTimeStamp::GetTimeRemainingTodaySec();
  EXPECT_GE(now, 0u);
  EXPECT_LE(now, 86400u);
}

// Each bad SYSTEMTIME breaks a single field: a year below 1601 or above 30827, month 0, hour 24,
// 1000 ms, or day 32.
TEST(TimeValidity, Bounds) {
  EXPECT_TRUE(IsValidSystemTime(SYSTEMTIME{30827, 12, 9, 31, 23, 59, 59, 999}));
  EXPECT_TRUE(
      IsValidSystemTime(SYSTEMTIME{2023, 2, 0, 31, 0, 0, 0, 0}));  // the month's length is not looked at
  for (const SYSTEMTIME& bad :
       {SYSTEMTIME{1600, 1, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2024, 0, 0, 1, 0, 0, 0, 0},
        SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0}, SYSTEMTIME{2024, 1, 0, 1, 0, 0, 0, 1000},
        SYSTEMTIME{30828, 1, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2024, 1, 0, 32, 0, 0, 0, 0}}) {
    EXPECT_FALSE(IsValidSystemTime(bad)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
  }
  // GetMaxFileTime equals kMax, and one tick more is already invalid.
  EXPECT_TRUE(IsValidFileTime(GetMaxFileTime()));
  EXPECT_EQ(Ticks(CTimeStamp(GetMaxFileTime())), kMax);
  EXPECT_FALSE(IsValidFileTime(FILETIME{0xF06C58F1, 0x7FFF35F4}));
  // Whole days from -109205 to 10565737 are valid OLE dates. Half a day beyond either end is not,
  // and neither is NaN.
  EXPECT_TRUE(IsValidVariantTime(-109205.0));
  EXPECT_TRUE(IsValidVariantTime(10565737.0));
  EXPECT_FALSE(IsValidVariantTime(10565737.5));
  EXPECT_FALSE(IsValidVariantTime(-109205.5));
  EXPECT_FALSE(IsValidVariantTime(std::nan("")));
}

}  // namespace
}  // namespace zorvplatform
