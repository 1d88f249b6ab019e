// POSIX rule strings, their mapping onto the annual record, and the rule engine.
#include "platform/time/tzrule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "libplatform/timezone.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::MakeSystemTime;
using zorvplatform::tz::ParsePosixTz;
using zorvplatform::tz::PosixTz;
using zorvplatform::tz::RuleFromPosix;
using zorvplatform::tz::ZoneRule;

// Prints a rule date as year/month/day/weekday and time. In a relative rule the year is 0 and the
// day field is the week of the month, so 0/3/5/0 reads as the last Sunday of March.
std::string RuleText(const SYSTEMTIME& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%u/%u %02u:%02u:%02u.%03u", r.wYear, r.wMonth, r.wDay, r.wDayOfWeek,
                r.wHour, r.wMinute, r.wSecond, r.wMilliseconds);
  return text;
}

// "bias dbias | daylight date | standard date", dates as year/month/week/weekday time.
std::string RecordText(const ZoneRule& r) {
  // A record whose standard date has month 0 prints only its bias and standard bias, so a fixed
  // zone reads "bias 0". Otherwise the daylight date is printed before the standard date.
  if (r.standardDate.wMonth == 0) return std::to_string(r.bias) + " " + std::to_string(r.standardBias);
  return std::to_string(r.bias) + " " + std::to_string(r.daylightBias) + " | " + RuleText(r.daylightDate) +
         " | " + RuleText(r.standardDate);
}

// Offsets are rounded to minutes and keep their sign as the bias. For "<+1030>-10:30<+11>-11",
// stdOffset is -37800 s and dstOffset -39600 s, giving bias -630 and daylight bias -660 - (-630) =
// -30. In the IST row the daylight bias comes out as +60, so the record is turned round: bias 0,
// daylight bias -60, and the end rule M3.5.0/1 becomes the daylight date.
TEST(PosixRuleTest, MapsOntoTheAnnualRecord) {
  struct Row {
    const char* tz;
    const char* record;
  };
  // Times outside the day shift the weekday and keep the week. /26 is one day plus 02:00, so
  // M3.4.4 becomes weekday 5. /50 is two days plus 02:00, giving weekday 6. /-1 floors to one day
  // back at 23:00, so Sunday becomes weekday 6. The all-year row holds because the start is day 0
  // at 00:00 and the end at 25 h reaches 24 h + 18000 s - 14400 s = 90000 s, so the bias becomes
  // 300 - 60 = 240.
  const Row rows[] = {
      {"UTC0", "0 0"},
      {"<+0530>-5:30", "-330 0"},
      {"<-0330>3:30", "210 0"},
      {"JST-9", "-540 0"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "-60 -60 | 0/3/5/0 02:00:00.000 | 0/10/5/0 03:00:00.000"},
      {"EST5EDT,M3.2.0,M11.1.0", "300 -60 | 0/3/2/0 02:00:00.000 | 0/11/1/0 02:00:00.000"},
      {"EST5EDT", "300 -60 | 0/3/2/0 02:00:00.000 | 0/11/1/0 02:00:00.000"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", "-600 -60 | 0/10/1/0 02:00:00.000 | 0/4/1/0 03:00:00.000"},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "-630 -30 | 0/10/1/0 02:00:00.000 | 0/4/1/0 02:00:00.000"},
      {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45",
       "-765 -60 | 0/9/5/0 02:45:00.000 | 0/4/1/0 03:45:00.000"},
      // Negative daylight saving is turned round: GMT in winter is standard time.
      {"IST-1GMT0,M10.5.0,M3.5.0/1", "0 -60 | 0/3/5/0 01:00:00.000 | 0/10/5/0 02:00:00.000"},
      // 24:00 keeps the weekday rule and ends one millisecond early.
      {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", "240 -60 | 0/9/1/6 23:59:59.999 | 0/4/1/6 23:59:59.999"},
      // Other times outside the day move the weekday and keep the week.
      {"IST-2IDT,M3.4.4/26,M10.5.0", "-120 -60 | 0/3/4/5 02:00:00.000 | 0/10/5/0 02:00:00.000"},
      {"EET-2EEST,M3.4.4/50,M10.4.4/50", "-120 -60 | 0/3/4/6 02:00:00.000 | 0/10/4/6 02:00:00.000"},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "120 -60 | 0/3/5/6 23:00:00.000 | 0/10/5/0 00:00:00.000"},
      // Day-of-year rules take the week form of that date in the given year (2026).
      {"XST3XDT,J60/1,J305", "180 -60 | 0/3/1/0 01:00:00.000 | 0/11/1/0 02:00:00.000"},
      {"XST3XDT,59,304", "180 -60 | 0/3/1/0 02:00:00.000 | 0/11/1/0 02:00:00.000"},
      // Daylight time all year is a fixed offset.
      {"EST5EDT,0/0,J365/25", "240 0"},
      // A daylight time equal to standard time is no daylight saving.
      {"AAA3BBB3,M3.2.0,M11.1.0", "180 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tz);
    PosixTz tz;
    ASSERT_TRUE(ParsePosixTz(row.tz, tz));
    // Year 2026 only matters to the day-of-year rows. 2026 is not a leap year, so J60 is day index
    // 59, March 1, a Sunday in the first week. J305 is November 1, also a first Sunday. The
    // zero-based 59 and 304 land on the same days.
    EXPECT_EQ(RecordText(RuleFromPosix(tz, 2026)), row.record);
  }
}

// Each row breaks one limit. "UT0" has a two-letter name, "UTC" lacks an offset, and "UTC25"
// exceeds 24 hours. "<+0>" holds two characters, "/168" exceeds 167 hours, J0 is below 1 and 366
// exceeds 365. "CET-1 CEST" has a space where a name must start, and the last row has more than
// three hour digits.
TEST(PosixRuleTest, RejectsMalformedStrings) {
  const char* rows[] = {
      "",
      "UT0",
      "UTC",
      "UTC+",
      "UTC25",
      "UTC1:60",
      "UTC1:00:60",
      "<+05>",
      "<+0>-0",
      "<+05-5",
      "<+0 5>-5",
      "CET-1CEST,",
      "CET-1CEST,M3.5.0",
      "CET-1CEST,M3.5.0,",
      "CET-1CEST,M13.5.0,M10.5.0",
      "CET-1CEST,M3.6.0,M10.5.0",
      "CET-1CEST,M3.0.0,M10.5.0",
      "CET-1CEST,M3.5.7,M10.5.0",
      "CET-1CEST,M3.5.0/168,M10.5.0",
      "CET-1CEST,J0,J365",
      "CET-1CEST,J366,J1",
      "CET-1CEST,366,1",
      "CET-1CEST,M3.5.0,M10.5.0x",
      "CET-1 CEST",
      "CET-1CEST,M3.5.0,M10.5.0/",
      "CET-1CEST,M3.5.0,M10.5.0/1:",
      "UTC0000000000000000000001",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    PosixTz tz;
    EXPECT_FALSE(ParsePosixTz(row, tz));
  }
}

// Includes the day of week after "w", so a conversion must also get wDayOfWeek right to match.
std::string Text(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
  return text;
}

// Maps with year 2024, the year of the conversion tables. A parse failure is reported, but the
// default PosixTz (offset 0, no daylight saving) is still mapped.
TIME_ZONE_INFORMATION Zone(const char* posix) {
  PosixTz tz;
  EXPECT_TRUE(ParsePosixTz(posix, tz)) << posix;
  return zorvplatform::tz::ToZoneInformation(RuleFromPosix(tz, 2024));
}

// One conversion case; out, when set, is the expected Text of the result.
struct ConversionRow {
  const char* zone;
  SYSTEMTIME in;
  const char* out;  // nullptr: the conversion fails
};

// Each row rebuilds its zone from the rule string. out is pre-filled with a 1999 sentinel, so a
// failing row also shows that out was left unchanged. toUtc selects the local-to-UTC call;
// otherwise the call converts UTC to local.
void CheckConversions(const ConversionRow* rows, std::size_t count, bool toUtc) {
  for (std::size_t i = 0; i < count; ++i) {
    const ConversionRow& row = rows[i];
    SCOPED_TRACE(std::string(row.zone) + " " + Text(row.in));
    TIME_ZONE_INFORMATION zone = Zone(row.zone);
    SYSTEMTIME out = MakeSystemTime(1999, 9, 9, 9, 9);
    const int ok = toUtc ? CTimeZone::TzSpecificLocalTimeToSystemTime(&zone, &row.in, &out)
                         : CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &row.in, &out);
    if (row.out == nullptr) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(Text(out), Text(MakeSystemTime(1999, 9, 9, 9, 9)));
    } else {
      EXPECT_NE(ok, 0);
      EXPECT_EQ(Text(out), row.out);
    }
  }
}

// Sydney's daylight date (October) falls later in the year than its standard date (April), unlike
// the other two.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// Berlin spring: at 01:00 UTC the local standard time 02:00 reaches the daylight date, so the
// result jumps to 03:00; one millisecond earlier it is 01:59:59.999. Autumn: at 01:00 UTC the
// local daylight time 03:00 is no longer before the 03:00 standard date, giving 02:00. The New
// York row at 2025-01-01 04:30 UTC has local standard time 2024-12-31 23:30, so 2024's rules
// apply. EST5 at 1601-01-01 04:59 UTC would fall on the day before 1601 and fails, while 05:00
// gives the first instant.
TEST(RuleEngineTest, UtcToLocal) {
  const ConversionRow rows[] = {
      {kBerlin, MakeSystemTime(2024, 1, 15, 12, 0), "2024-01-15 13:00:00.000 w1"},
      {kBerlin, MakeSystemTime(2024, 7, 1, 12, 0), "2024-07-01 14:00:00.000 w1"},
      // 2024-03-31 is the fifth and last Sunday of March: the change is at 01:00 UTC.
      {kBerlin, MakeSystemTime(2024, 3, 31, 0, 59, 59, 999), "2024-03-31 01:59:59.999 w0"},
      {kBerlin, MakeSystemTime(2024, 3, 31, 1, 0), "2024-03-31 03:00:00.000 w0"},
      {kBerlin, MakeSystemTime(2024, 10, 27, 0, 59, 59, 999), "2024-10-27 02:59:59.999 w0"},
      {kBerlin, MakeSystemTime(2024, 10, 27, 1, 0), "2024-10-27 02:00:00.000 w0"},
      {kBerlin, MakeSystemTime(2024, 12, 31, 23, 30), "2025-01-01 00:30:00.000 w3"},
      // Southern hemisphere: daylight time spans the new year.
      {kSydney, MakeSystemTime(2024, 1, 1, 0, 0), "2024-01-01 11:00:00.000 w1"},
      {kSydney, MakeSystemTime(2024, 7, 1, 0, 0), "2024-07-01 10:00:00.000 w1"},
      {kSydney, MakeSystemTime(2024, 4, 6, 15, 59, 59), "2024-04-07 02:59:59.000 w0"},
      {kSydney, MakeSystemTime(2024, 4, 6, 16, 0), "2024-04-07 02:00:00.000 w0"},
      {kSydney, MakeSystemTime(2024, 10, 5, 15, 59, 59), "2024-10-06 01:59:59.000 w0"},
      {kSydney, MakeSystemTime(2024, 10, 5, 16, 0), "2024-10-06 03:00:00.000 w0"},
      {kNewYork, MakeSystemTime(2024, 3, 10, 7, 0), "2024-03-10 03:00:00.000 w0"},
      {kNewYork, MakeSystemTime(2024, 11, 3, 5, 59), "2024-11-03 01:59:00.000 w0"},
      {kNewYork, MakeSystemTime(2024, 11, 3, 6, 0), "2024-11-03 01:00:00.000 w0"},
      // Daylight local time already in the next year: still the old year's rules.
      {kNewYork, MakeSystemTime(2025, 1, 1, 4, 30), "2024-12-31 23:30:00.000 w2"},
      {kSydney, MakeSystemTime(2024, 12, 31, 13, 30), "2025-01-01 00:30:00.000 w3"},
      // Daylight saving all year round and fixed zones.
      {"<+0530>-5:30", MakeSystemTime(2024, 6, 1, 0, 0), "2024-06-01 05:30:00.000 w6"},
      {"UTC0", MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), "30827-12-31 23:59:59.999 w5"},
      // Results outside the calendar, and invalid input times, fail.
      {"<+0530>-5:30", MakeSystemTime(30827, 12, 31, 23, 0), nullptr},
      {"EST5", MakeSystemTime(1601, 1, 1, 4, 59), nullptr},
      {"EST5", MakeSystemTime(1601, 1, 1, 5, 0), "1601-01-01 00:00:00.000 w1"},
      {kBerlin, MakeSystemTime(2023, 2, 29, 12, 0), nullptr},
      {kBerlin, MakeSystemTime(2024, 13, 1, 12, 0), nullptr},
      {kBerlin, MakeSystemTime(2024, 1, 0, 12, 0), nullptr},
      {kBerlin, MakeSystemTime(2024, 1, 1, 24, 0), nullptr},
      {kBerlin, MakeSystemTime(2024, 1, 1, 0, 60), nullptr},
      {kBerlin, MakeSystemTime(2024, 1, 1, 0, 0, 60), nullptr},
      {kBerlin, MakeSystemTime(2024, 1, 1, 0, 0, 0, 1000), nullptr},
      {kBerlin, MakeSystemTime(1600, 12, 31, 0, 0), nullptr},
      {kBerlin, MakeSystemTime(30828, 1, 1, 0, 0), nullptr},
  };
  // The fixed-zone failure row is 23:00 plus 5:30, which passes 30827-12-31 23:59:59.999, the
  // instant UTC0 keeps. The final rows fail on the input itself, such as 2023-02-29, month 13 or
  // year 1600.
  CheckConversions(rows, std::size(rows), false);
}

// A local time is compared with both dates directly. Berlin 2024-03-31 02:30 is at or after the
// 02:00 daylight date and before the October standard date, so it takes bias -60 plus daylight
// bias -60 and maps to 00:30 UTC. The repeated 02:30 on October 27 also maps to 00:30, while 03:00
// there is standard time and maps to 02:00 UTC.
TEST(RuleEngineTest, LocalToUtcTakesSkippedAndRepeatedHoursAsDaylightTime) {
  const ConversionRow rows[] = {
      {kBerlin, MakeSystemTime(2024, 1, 15, 13, 0), "2024-01-15 12:00:00.000 w1"},
      {kBerlin, MakeSystemTime(2024, 3, 31, 1, 59, 59), "2024-03-31 00:59:59.000 w0"},
      // Inside the skipped hour: daylight time.
      {kBerlin, MakeSystemTime(2024, 3, 31, 2, 30), "2024-03-31 00:30:00.000 w0"},
      {kBerlin, MakeSystemTime(2024, 3, 31, 3, 0), "2024-03-31 01:00:00.000 w0"},
      // Inside the repeated hour: daylight time too.
      {kBerlin, MakeSystemTime(2024, 10, 27, 2, 30), "2024-10-27 00:30:00.000 w0"},
      {kBerlin, MakeSystemTime(2024, 10, 27, 3, 0), "2024-10-27 02:00:00.000 w0"},
      {kSydney, MakeSystemTime(2024, 1, 1, 11, 0), "2024-01-01 00:00:00.000 w1"},
      {kSydney, MakeSystemTime(2024, 4, 7, 2, 30), "2024-04-06 15:30:00.000 w6"},
      {kSydney, MakeSystemTime(2024, 10, 6, 2, 30), "2024-10-05 15:30:00.000 w6"},
      {kNewYork, MakeSystemTime(2024, 11, 3, 1, 30), "2024-11-03 05:30:00.000 w0"},
      {kBerlin, MakeSystemTime(2024, 2, 30, 0, 0), nullptr},
  };
  CheckConversions(rows, std::size(rows), true);
}

// With week 4, March 2024 (whose first day is a Friday) gives day 1 + (0 - 5 + 7) % 7 + 21 = 24.
// In 2025 the first is a Saturday, giving 1 + 1 + 21 = 23, so the 22nd stays standard time.
TEST(RuleEngineTest, WeekOfMonthAndAbsoluteDates) {
  // March 2024 has five Sundays: week 4 is the 24th, week 5 (last) the 31st.
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = -60;
  zone.DaylightBias = -60;
  zone.DaylightDate = MakeSystemTime(0, 3, 4, 2, 0);  // wDay: the week
  zone.StandardDate = MakeSystemTime(0, 10, 5, 3, 0);
  SYSTEMTIME out{};
  struct Row {
    SYSTEMTIME utc;
    int expectedHour;
  };
  const Row rows[] = {{MakeSystemTime(2024, 3, 24, 0, 59), 1},
                      {MakeSystemTime(2024, 3, 24, 1, 0), 3},
                      {MakeSystemTime(2025, 3, 23, 1, 0), 3},
                      {MakeSystemTime(2025, 3, 22, 1, 0), 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(Text(row.utc));
    ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &row.utc, &out), 0);
    EXPECT_EQ(out.wHour, row.expectedHour);
  }

  // Absolute dates (wYear set) happen once: daylight time only in 2024.
  zone.DaylightDate = MakeSystemTime(2024, 5, 1, 0, 0);
  zone.StandardDate = MakeSystemTime(2024, 9, 1, 0, 0);
  const SYSTEMTIME inside = MakeSystemTime(2024, 6, 1, 0, 0), before = MakeSystemTime(2024, 4, 30, 0, 0),
                   nextYear = MakeSystemTime(2025, 6, 1, 0, 0);
  ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &inside, &out), 0);
  EXPECT_EQ(out.wHour, 2);
  ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &before, &out), 0);
  EXPECT_EQ(out.wHour, 1);
  ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &nextYear, &out), 0);
  EXPECT_EQ(out.wHour, 1);
}

// With StandardDate month 0 the daylight rule is not read and the standard bias applies: 12:00 UTC
// minus 300 + 30 minutes is 06:30.
TEST(RuleEngineTest, RecordsWithoutDaylightSavingAndMalformedRecords) {
  const SYSTEMTIME summer = MakeSystemTime(2024, 7, 1, 12, 0);
  SYSTEMTIME out{};
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = 300;
  zone.StandardBias = 30;
  zone.DaylightBias = -60;
  zone.DaylightDate = MakeSystemTime(0, 3, 2, 2, 0);  // ignored: StandardDate month 0
  ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &summer, &out), 0);
  EXPECT_EQ(Text(out), "2024-07-01 06:30:00.000 w1");

  const SYSTEMTIME goodRule = MakeSystemTime(0, 11, 1, 2, 0);
  const SYSTEMTIME badRules[] = {MakeSystemTime(0, 13, 1, 2, 0), MakeSystemTime(0, 11, 0, 2, 0),
                                 MakeSystemTime(0, 11, 6, 2, 0), MakeSystemTime(0, 11, 1, 24, 0),
                                 MakeSystemTime(2023, 2, 29, 0, 0)};
  // Each bad rule is tried first as the standard date with UTC to local, then as the daylight date
  // with local to UTC. Month 13, week 0, week 6, hour 24 and an absolute February 29 in 2023 all
  // fail rule validation.
  for (const SYSTEMTIME& bad : badRules) {
    SCOPED_TRACE(RuleText(bad));
    zone.StandardDate = bad;
    EXPECT_EQ(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &summer, &out), 0);
    zone.StandardDate = goodRule;
    zone.DaylightDate = bad;
    EXPECT_EQ(CTimeZone::TzSpecificLocalTimeToSystemTime(&zone, &summer, &out), 0);
    // Restores the valid daylight date so that each pass holds only one bad rule.
    zone.DaylightDate = MakeSystemTime(0, 3, 2, 2, 0);
  }
  SYSTEMTIME weekday = goodRule;
  // Weekday 7 lies outside 0..6. The null input and null output calls that follow are expected to
  // fail as well.
  weekday.wDayOfWeek = 7;
  zone.StandardDate = weekday;
  EXPECT_EQ(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &summer, &out), 0);
  EXPECT_EQ(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, nullptr, &out), 0);
  EXPECT_EQ(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &summer, nullptr), 0);
}

// Any biases and the ends of the range: results that fall outside it fail,
// and no arithmetic on the way leaves the 64-bit range.
TEST(RuleEngineTest, ExtremeBiasesAndTheEndsOfTheRange) {
  // Berlin at 30827-12-31 23:30 UTC would be local 00:30 in 30828 and fails. Local 1601-01-01
  // 00:30 would be 23:30 UTC before 1601 and fails too. The last time, taken as local, stays in
  // range at 22:30 UTC.
  const SYSTEMTIME last = MakeSystemTime(30827, 12, 31, 23, 30);
  const SYSTEMTIME first = MakeSystemTime(1601, 1, 1, 0, 30);
  SYSTEMTIME out{};
  TIME_ZONE_INFORMATION berlin = Zone(kBerlin);
  EXPECT_EQ(CTimeZone::SystemTimeToTzSpecificLocalTime(&berlin, &last, &out), 0);
  EXPECT_EQ(CTimeZone::TzSpecificLocalTimeToSystemTime(&berlin, &first, &out), 0);
  ASSERT_NE(CTimeZone::TzSpecificLocalTimeToSystemTime(&berlin, &last, &out), 0);
  EXPECT_EQ(Text(out), "30827-12-31 22:30:00.000 w5");

  // Biases of about 8000 years either way carry the last time stamp past
  // the end of the range.
  TIME_ZONE_INFORMATION wild = berlin;
  // UTC to local subtracts Bias plus StandardBias or DaylightBias, here twice INT32_MIN minutes,
  // so the local time moves forward past 30827. Local to UTC moves it back, to within the range.
  // INT32_MAX reverses both.
  wild.Bias = wild.StandardBias = wild.DaylightBias = INT32_MIN;
  EXPECT_EQ(CTimeZone::SystemTimeToTzSpecificLocalTime(&wild, &last, &out), 0);
  ASSERT_NE(CTimeZone::TzSpecificLocalTimeToSystemTime(&wild, &last, &out), 0);
  wild.Bias = wild.StandardBias = wild.DaylightBias = INT32_MAX;
  EXPECT_EQ(CTimeZone::TzSpecificLocalTimeToSystemTime(&wild, &last, &out), 0);
  ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(&wild, &last, &out), 0);
}

}  // namespace
