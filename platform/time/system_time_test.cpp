// CSystemTime, the free field readers and UTC/local conversion with the
// system zone.
#include <optional>
#include <sstream>

#include "libplatform/time.h"
#include "tests/support/test_support.h"

namespace zorvplatform {
namespace {

using testsupport::MakeSystemTime;
using testsupport::U8;

// Checks CSystemTime's readers, stepping and zeroing, and the UTC/local conversion of the system
// zone. The conversion is checked against fixed POSIX rules, named zones, the zone catalogue, an
// independent Python zoneinfo run and the command-line tool's time commands. Text prints every
// SYSTEMTIME field, including the day of week, so each expectation shows whether a step recomputed
// it or left it as given.
std::string Text(const SYSTEMTIME& st) {
  CString text;
  text.Format(_T("%04u-%02d-%02dT%02d:%02d:%02d.%03d dow %d"), st.wYear, st.wMonth, st.wDay, st.wHour,
              st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return U8(text);
}

TEST(SystemTime, FieldReaders) {
  struct Row {
    int year;
    DWORD full, twoDigits;
  } years[] = {{89, 2089, 89}, {90, 1990, 90},   {0, 2000, 0},   {99, 1999, 99},
               {100, 100, 0},  {2024, 2024, 24}, {2000, 2000, 0}};
  // Each row runs the member reader and the free reader on the same value; with fullYear false
  // only the remainder by 100 is taken, so 2024 gives 24 and 100 gives 0.
  for (const Row& row : years) {
    SCOPED_TRACE(row.year);
    const CSystemTime st(MakeSystemTime(row.year, 1, 1));
    EXPECT_EQ(st.GetYear(true), row.full);
    EXPECT_EQ(st.GetYear(false), row.twoDigits);
    EXPECT_EQ(GetYearFromSystemTime(st, true), row.full);
    EXPECT_EQ(GetYearFromSystemTime(st, false), row.twoDigits);
  }
  struct HourRow {
    int hour;
    DWORD twelve;
  } hours[] = {{0, 0}, {12, 12}, {13, 1}, {23, 11}, {7, 7}};
  // Hour 0 stays 0 on the 12-hour reading because HourOf subtracts 12 only above 12; 13 gives 1
  // and 23 gives 11.
  for (const HourRow& row : hours) {
    SCOPED_TRACE(row.hour);
    const CSystemTime st(MakeSystemTime(2024, 1, 1, row.hour));
    EXPECT_EQ(st.GetHour(false), row.twelve);
    EXPECT_EQ(st.GetHour(true), DWORD(row.hour));
    EXPECT_EQ(GetHourFromSystemTime(st, false), row.twelve);
  }
  // Out-of-range fields show that the SYSTEMTIME constructor and the plain field readers neither
  // validate nor normalise.
  SYSTEMTIME raw = MakeSystemTime(2024, 2, 31, 25, 61, 62, 1234);
  raw.wDayOfWeek = 9;
  const CSystemTime odd(raw);  // stored as given
  EXPECT_EQ(odd.GetMonth(), 2u);
  EXPECT_EQ(odd.GetDay(), 31u);
  EXPECT_EQ(odd.GetDayOfWeek(), 9u);
  EXPECT_EQ(odd.GetMinute(), 61u);
  EXPECT_EQ(odd.GetSecond(), 62u);
  EXPECT_EQ(odd.GetMilliseconds(), 1234u);
}

TEST(SystemTime, ConstructionAndStepping) {
  // A default CSystemTime is tick zero, the earliest representable time, whose day of week is 1.
  EXPECT_EQ(Text(CSystemTime()), "1601-01-01T00:00:00.000 dow 1");
  EXPECT_EQ(Text(CSystemTime(CTimeStamp(_T("2024-05-06T07:08:09.123")))), "2024-05-06T07:08:09.123 dow 1");
  EXPECT_GE(CSystemTime(true).GetYear(true), 2026u);

  CSystemTime leap(MakeSystemTime(2024, 2, 28, 10, 0, 0, 250));
  // Stepping goes through CTimeStamp ticks, so the day lands on the leap day and the day of week
  // is recomputed as 4 rather than kept from the input.
  leap.IncDay(1);
  EXPECT_EQ(Text(leap), "2024-02-29T10:00:00.250 dow 4");
  // 36000 seconds is ten hours, taking 10:00 back to midnight of the same day with the
  // milliseconds untouched.
  leap.IncSec(-36000);
  EXPECT_EQ(Text(leap), "2024-02-29T00:00:00.250 dow 4");

  CSystemTime first(MakeSystemTime(1601, 1, 1));
  // Tick zero minus one second saturates at zero instead of wrapping to a huge count.
  first.IncSec(-1);
  EXPECT_EQ(Text(first), "1601-01-01T00:00:00.000 dow 1");
  CSystemTime invalid(MakeSystemTime(2023, 2, 31, 12));  // stepped from 1601-01-01
  invalid.IncDay(1);
  EXPECT_EQ(Text(invalid), "1601-01-02T00:00:00.000 dow 2");
  CSystemTime last(MakeSystemTime(30827, 12, 31, 23, 59, 59, 999));
  // The largest SYSTEMTIME is the maximum timestamp, so a day forward saturates and the value
  // stays where it was.
  last.IncDay(1);
  EXPECT_EQ(Text(last), "30827-12-31T23:59:59.999 dow 5");

  CSystemTime z(MakeSystemTime(2024, 5, 6, 7, 8, 9, 123));
  z.ZeroHour();
  // Zeroing only clears the one field: the day of week keeps the 0 it was given, so nothing is
  // recomputed.
  EXPECT_EQ(Text(z), "2024-05-06T00:08:09.123 dow 0");
  z.ZeroMinute();
  z.ZeroSecond();
  z.ZeroMilliSeconds();
  EXPECT_EQ(Text(z), "2024-05-06T00:00:00.000 dow 0");

  const SYSTEMTIME& ref = z;  // the stored structure itself
  EXPECT_EQ(CTimeStamp(ref), CTimeStamp(_T("2024-05-06")));
}

TEST(SystemTime, LocalConversionWithPosixRules) {
  // Central European rules: UTC+1, and daylight time UTC+2 from 01:00 UTC on the last Sunday of
  // March to 01:00 UTC on the last Sunday of October. The rows cross both changes and reach a
  // local time past the largest year. The last row shows that an input that does not convert
  // leaves ConvertUtcToLocal's preset.
  PIN_TZ_OR_SKIP("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Row {
    SYSTEMTIME utc;
    const char* local;
  } toLocal[] = {
      {MakeSystemTime(2024, 1, 15, 12), "2024-01-15T13:00:00.000 dow 1"},
      {MakeSystemTime(2024, 7, 15, 12, 0, 0, 5), "2024-07-15T14:00:00.005 dow 1"},
      {MakeSystemTime(2024, 3, 31, 0, 59, 59), "2024-03-31T01:59:59.000 dow 0"},
      {MakeSystemTime(2024, 3, 31, 1), "2024-03-31T03:00:00.000 dow 0"},
      {MakeSystemTime(2024, 10, 27, 0, 30), "2024-10-27T02:30:00.000 dow 0"},
      {MakeSystemTime(2024, 10, 27, 1, 30), "2024-10-27T02:30:00.000 dow 0"},
      {MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), "30828-01-01T00:59:59.999 dow 6"},
      {MakeSystemTime(2023, 2, 29), "2000-01-01T00:00:00.000 dow 1"},  // invalid: the preset
  };
  for (const Row& row : toLocal) {
    SCOPED_TRACE(Text(row.utc));
    EXPECT_EQ(Text(ConvertUtcToLocal(row.utc)), row.local);
  }
  struct Back {
    SYSTEMTIME local;
    const char* utc;
  } toUtc[] = {
      {MakeSystemTime(2024, 1, 15, 13), "2024-01-15T12:00:00.000 dow 1"},
      {MakeSystemTime(2024, 7, 15, 14, 0, 0, 5), "2024-07-15T12:00:00.005 dow 1"},
      {MakeSystemTime(2024, 3, 31, 2, 30), "2024-03-31T00:30:00.000 dow 0"},   // skipped: daylight time
      {MakeSystemTime(2024, 10, 27, 2, 30), "2024-10-27T00:30:00.000 dow 0"},  // repeated: the first one
      {MakeSystemTime(2024, 10, 27, 3, 0), "2024-10-27T02:00:00.000 dow 0"},
      {MakeSystemTime(1601, 1, 1, 0, 30), "2000-01-01T00:00:00.000 dow 1"},  // before the calendar
      {MakeSystemTime(2024, 13, 1), "2000-01-01T00:00:00.000 dow 1"},
  };
  // In this direction a skipped 02:30 takes the daylight offset and a repeated 02:30 takes the
  // first, daylight, one. A local time whose UTC would fall before tick zero fails and yields the
  // preset, and so does month 13.
  for (const Back& row : toUtc) {
    SCOPED_TRACE(Text(row.local));
    EXPECT_EQ(Text(ConvertLocalToUtc(row.local)), row.utc);
  }
}

// A local time that a change skips is read as daylight time (the offset
// after the change) and a repeated one as its first occurrence, on the
// system zone as with an explicit zone: both directions of change, north and
// south, half-hour daylight saving, a change at midnight and a skipped day.
TEST(SystemTime, SkippedAndRepeatedLocalTimes) {
  struct Row {
    const char* zone;
    SYSTEMTIME local;
    const char* utc;
  } rows[] = {
      {"America/New_York", MakeSystemTime(2026, 3, 8, 2, 30), "2026-03-08T06:30:00.000 dow 0"},  // skipped
      {"America/New_York", MakeSystemTime(2026, 3, 8, 1, 59, 59), "2026-03-08T06:59:59.000 dow 0"},
      {"America/New_York", MakeSystemTime(2026, 3, 8, 3, 0), "2026-03-08T07:00:00.000 dow 0"},
      {"America/New_York", MakeSystemTime(2026, 11, 1, 1, 30), "2026-11-01T05:30:00.000 dow 0"},  // repeated
      {"America/New_York", MakeSystemTime(2026, 11, 1, 2, 0), "2026-11-01T07:00:00.000 dow 0"},
      {"Europe/Berlin", MakeSystemTime(2026, 3, 29, 2, 0), "2026-03-29T00:00:00.000 dow 0"},  // skipped
      {"Europe/Berlin", MakeSystemTime(2026, 3, 29, 2, 59, 59, 999), "2026-03-29T00:59:59.999 dow 0"},
      {"Europe/Berlin", MakeSystemTime(2026, 10, 25, 2, 30), "2026-10-25T00:30:00.000 dow 0"},  // repeated
      {"Europe/Berlin", MakeSystemTime(2026, 10, 25, 3, 0), "2026-10-25T02:00:00.000 dow 0"},
      {"Australia/Sydney", MakeSystemTime(2026, 10, 4, 2, 30), "2026-10-03T15:30:00.000 dow 6"},  // skipped
      {"Australia/Sydney", MakeSystemTime(2026, 4, 5, 2, 30), "2026-04-04T15:30:00.000 dow 6"},   // repeated
      {"Australia/Lord_Howe", MakeSystemTime(2026, 10, 4, 2, 15),
       "2026-10-03T15:15:00.000 dow 6"},  // skipped half hour
      {"Australia/Lord_Howe", MakeSystemTime(2026, 4, 5, 1, 45),
       "2026-04-04T14:45:00.000 dow 6"},  // repeated
      {"America/Sao_Paulo", MakeSystemTime(2018, 11, 4, 0, 30),
       "2018-11-04T02:30:00.000 dow 0"},  // at midnight
      {"America/Sao_Paulo", MakeSystemTime(2019, 2, 16, 23, 30),
       "2019-02-17T01:30:00.000 dow 0"},  // repeated
      {"Pacific/Apia", MakeSystemTime(2011, 12, 30, 12, 0),
       "2011-12-29T22:00:00.000 dow 4"},  // a skipped day
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + Text(row.local));
    // Each row pins its own zone before converting, so the rows do not depend on order.
    PIN_TZ_OR_SKIP(row.zone);
    EXPECT_EQ(Text(ConvertLocalToUtc(row.local)), row.utc);
    // Only the 2026 rows are also checked against the catalogue's conversion; the older Sao Paulo
    // and Apia rows stop after the system-zone result.
    if (row.local.wYear != 2026) continue;
    // The catalogue's conversion of the same zone agrees.
    SYSTEMTIME viaCatalogue = row.local;
    ASSERT_TRUE(CTimeZone().ConvertLocalTimeToUTC(viaCatalogue, testsupport::W(row.zone), true));
    // The first 23 characters cover the date and time down to milliseconds and leave out the day
    // of week.
    EXPECT_EQ(Text(viaCatalogue).substr(0, 23), std::string(row.utc).substr(0, 23));
  }
}

TEST(SystemTime, LocalConversionFollowsTheZoneHistory) {
  // Python's zoneinfo reads the same zone files independently of the C
  // library. A repeated time is read as its first occurrence (fold=0), a
  // skipped one with the offset after the change (fold=1).
  static const char kScript[] = R"(
import random, sys
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo
rng = random.Random(7)
for name in ["Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata", "America/Sao_Paulo"]:
    zone = ZoneInfo(name)
    for _ in range(300):
        utc = datetime(1900, 1, 1) + timedelta(seconds=rng.randrange(0, 200 * 365 * 86400))
        local = utc.replace(tzinfo=timezone.utc).astimezone(zone)
        print("L", name, utc.isoformat(), local.replace(tzinfo=None).isoformat())
        wall = datetime(utc.year, utc.month, utc.day, rng.randrange(24), rng.randrange(60), tzinfo=zone)
        if wall.utcoffset() < wall.replace(fold=1).utcoffset():
            wall = wall.replace(fold=1)
        back = wall.astimezone(timezone.utc).replace(tzinfo=None)
        print("U", name, wall.replace(tzinfo=None).isoformat(), back.isoformat())
)";
  // The script seeds its generator with 7, so the cases repeat from run to run. Each of 5 zones
  // gets 300 iterations, each printing one L line (UTC to local) and one U line (local to UTC),
  // which makes the 3000 cases counted at the end.
  auto result = testsupport::RunChild({"python3", "-c", kScript});
  if (result.exit_code != 0) GTEST_SKIP() << "python3 zoneinfo unavailable: " << result.err;
  std::istringstream lines(result.out);
  std::string kind, zone, from, to, pinned;
  std::optional<testsupport::ScopedTZ> tz;
  int cases = 0;
  while (lines >> kind >> zone >> from >> to) {
    SCOPED_TRACE(kind + " " + zone + " " + from);
    // Resetting before emplacing ends the previous pin before the next zone is pinned, so two
    // ScopedTZ objects are never alive at once.
    if (zone != pinned) {  // the script prints each zone's cases together
      tz.reset();
      tz.emplace(zone.c_str());
      pinned = zone;
    }
    // The texts are plain wall times read by the CTimeStamp text constructor; when isoformat
    // prints no fraction, the scan stops after the six date and time fields.
    const SYSTEMTIME in = CTimeStamp(testsupport::W(from)).GetSystemTime();
    const SYSTEMTIME out = kind == "L" ? ConvertUtcToLocal(in) : ConvertLocalToUtc(in);
    // Comparing ToString texts checks down to milliseconds and ignores the day of week.
    ASSERT_EQ(U8(CTimeStamp(out).ToString()), U8(CTimeStamp(testsupport::W(to)).ToString()));
    ++cases;
  }
  EXPECT_EQ(cases, 3000);
}

}  // namespace
}  // namespace zorvplatform

namespace zorvplatform {
namespace {

TEST(TimeCommands, ParseAndConvert) {
  // Eastern rules: UTC-5 in January and UTC-4 in May, as the utc and local outputs show.
  PIN_TZ_OR_SKIP("EST5EDT,M3.2.0,M11.1.0");
  testsupport::ScopedLocale locale("C");
  testsupport::ScopedEnv profile("PLATFORM_INTL_PROFILE", nullptr);
  auto parse = testsupport::RunChild({PLATFORMCTL_PATH, "time", "parse", "2024-05-06T07:08:09.1234567"});
  EXPECT_EQ(parse.exit_code, 0) << parse.err;
  // All seven fractional digits survive parsing, so the tick count ends in 1234567.
  EXPECT_EQ(parse.out, "ticks: 133594528891234567\ntext:  2024-05-06T07:08:09.1234567Z\n");
  auto local = testsupport::RunChild({PLATFORMCTL_PATH, "time", "local", "2024-05-06T07:08:09.5"});
  EXPECT_EQ(local.out, "2024-05-06T03:08:09.500-04:00\n");
  auto utc = testsupport::RunChild({PLATFORMCTL_PATH, "time", "utc", "2024-01-06T07:08:09"});
  EXPECT_EQ(utc.out, "2024-01-06T12:08:09.000Z\n");
  auto bad = testsupport::RunChild({PLATFORMCTL_PATH, "time", "parse"});
  EXPECT_EQ(bad.exit_code, 2);
  auto now = testsupport::RunChild({PLATFORMCTL_PATH, "time", "now"});
  EXPECT_EQ(now.exit_code, 0);
  EXPECT_NE(now.out.find("utc:      20"), std::string::npos) << now.out;
  // find gives npos for both only when neither marker occurs, and it can never give the same
  // position for both, so this passes when am or pm appears.
  EXPECT_NE(now.out.find(" pm\n"), now.out.find(" am\n")) << now.out;  // the default 12-hour clock
}

}  // namespace
}  // namespace zorvplatform
