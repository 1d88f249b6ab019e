// The calendar layer against Python's datetime (calendar_oracle.py) and its
// documented bounds.
#include "platform/time/calendar.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace zorvplatform::calendar {
namespace {

using testsupport::MakeSystemTime;

// Puts all eight fields, milliseconds and day-of-week included, into one string, so that a single
// ASSERT_EQ compares every field and a failure prints both times whole.
std::string Text(const SYSTEMTIME& st) {
  std::ostringstream out;
  out << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":" << st.wMinute << ":"
      << st.wSecond << "." << st.wMilliseconds << " dow " << st.wDayOfWeek;
  return out.str();
}

// Each line of the oracle's output is one case, chosen by its first token: T checks ticks to
// fields and back, F a date's validity, V an OLE date to fields, D fields to an OLE date; any
// other token fails the test.
TEST(CalendarOracle, AgreesWithPythonDatetime) {
  SKIP_ON_WINDOWS("runs python3, a tool of the build machine");
  auto result = testsupport::RunChild(
      {"python3", PLATFORM_SOURCE_DIR "/platform/time/calendar_oracle.py", "20261212", "3000"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::string line;
  int cases = 0;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    // Every line counts, so the check at the end fails when the oracle prints too few cases
    // instead of passing on an almost empty output.
    ++cases;
    if (kind == "T") {
      std::uint64_t ticks;
      int y, mo, d, h, mi, s, ms, dow;
      in >> ticks >> y >> mo >> d >> h >> mi >> s >> ms >> dow;
      SYSTEMTIME st = PresetSystemTime();
      ASSERT_TRUE(TicksToSystemTime(ticks, st));
      SYSTEMTIME want = MakeSystemTime(y, mo, d, h, mi, s, ms);
      want.wDayOfWeek = WORD(dow);
      ASSERT_EQ(Text(st), Text(want));
      // Starting at 1 rather than 0 means a case with tick count 0 still shows that
      // SystemTimeToTicks wrote its output.
      std::uint64_t back = 1;
      ASSERT_TRUE(SystemTimeToTicks(st, back));
      // The fields hold whole milliseconds, so the round trip drops the ticks below one: at 100 ns
      // a tick, a count of 12 345 comes back as 10 000.
      ASSERT_EQ(back, ticks - ticks % kTicksPerMillisecond);
      ASSERT_EQ(DayOfWeek(y, mo, d), dow);
    } else if (kind == "F") {
      int y, mo, d;
      std::string ok;
      in >> y >> mo >> d >> ok;
      std::uint64_t ticks = 0;
      // The last millisecond of the day keeps the time fields from failing the conversion, and
      // DaysInMonth must give the oracle's verdict as well.
      ASSERT_EQ(SystemTimeToTicks(MakeSystemTime(y, mo, d, 23, 59, 59, 999), ticks), ok == "ok");
      ASSERT_EQ(DaysInMonth(y, mo) >= d, ok == "ok");
    } else if (kind == "V") {
      std::string date, ok;
      in >> date >> ok;
      SYSTEMTIME st = PresetSystemTime();
      bool converted = VariantTimeToSystemTime(std::stod(date), st);
      ASSERT_EQ(converted, ok == "ok");
      // A failed conversion must leave st equal to the preset it started from; the fields that
      // follow on such a line are not read.
      if (!converted) {
        ASSERT_EQ(Text(st), Text(PresetSystemTime()));
        continue;
      }
      int y, mo, d, h, mi, s;
      in >> y >> mo >> d >> h >> mi >> s;
      SYSTEMTIME want = MakeSystemTime(y, mo, d, h, mi, s);
      // The V line gives no day-of-week, but VariantTimeToSystemTime fills it, so the expected one
      // comes from DayOfWeek.
      want.wDayOfWeek = WORD(DayOfWeek(y, mo, d));
      ASSERT_EQ(Text(st), Text(want));
    } else if (kind == "D") {
      int y, mo, d, h, mi, s;
      std::string date;
      in >> y >> mo >> d >> h >> mi >> s >> date;
      double got = 0;
      // The 999 milliseconds are given to show that they are ignored: the result must equal the
      // oracle's double exactly.
      ASSERT_TRUE(SystemTimeToVariantTime(MakeSystemTime(y, mo, d, h, mi, s, 999), got));
      ASSERT_EQ(got, std::stod(date));
    } else {
      FAIL() << "unknown case";
    }
  }
  EXPECT_GT(cases, 10000);
}

TEST(Calendar, TicksBounds) {
  SYSTEMTIME st = PresetSystemTime();
  // The largest count accepted lies beyond kMaxTimeStamp and falls in year 30828, a year
  // SystemTimeToTicks rejects in the rows below.
  ASSERT_TRUE(TicksToSystemTime(0x7FFFFFFFFFFFFFFFull, st));
  EXPECT_EQ(st.wYear, 30828);
  st = PresetSystemTime();
  EXPECT_FALSE(TicksToSystemTime(0x8000000000000000ull, st));
  EXPECT_EQ(Text(st), Text(PresetSystemTime()));

  struct Row {
    SYSTEMTIME st;
    bool ok;
  } rows[] = {
      {MakeSystemTime(1601, 1, 1), true},
      {MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), true},
      {MakeSystemTime(1600, 12, 31, 23, 59, 59, 999), false},
      {MakeSystemTime(30828, 1, 1), false},
      {MakeSystemTime(2024, 0, 1), false},
      {MakeSystemTime(2024, 13, 1), false},
      {MakeSystemTime(2024, 2, 29), true},
      {MakeSystemTime(2023, 2, 29), false},
      {MakeSystemTime(2024, 4, 31), false},
      {MakeSystemTime(2024, 1, 0), false},
      {MakeSystemTime(2024, 1, 1, 24), false},
      {MakeSystemTime(2024, 1, 1, 0, 60), false},
      {MakeSystemTime(2024, 1, 1, 0, 0, 60), false},
      {MakeSystemTime(2024, 1, 1, 0, 0, 0, 1000), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Text(row.st));
    // 42 is a marker: a failing row must leave it unchanged.
    std::uint64_t ticks = 42;
    EXPECT_EQ(SystemTimeToTicks(row.st, ticks), row.ok);
    if (!row.ok) {
      EXPECT_EQ(ticks, 42u);
    }
  }
  std::uint64_t ticks = 0;
  ASSERT_TRUE(SystemTimeToTicks(MakeSystemTime(30827, 12, 31, 23, 59, 59, 999), ticks));
  // The last millisecond of year 30827 is exactly kMaxTimeStamp, and the Unix epoch exactly
  // kUnixEpochTicks.
  EXPECT_EQ(ticks, kMaxTimeStamp);
  ASSERT_TRUE(SystemTimeToTicks(MakeSystemTime(1970, 1, 1), ticks));
  EXPECT_EQ(ticks, kUnixEpochTicks);
}

TEST(Calendar, VariantBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN fails because every comparison with it is false, so the range check rejects it as it does
  // the infinities.
  for (double bad : {nan, inf, -inf}) {
    SYSTEMTIME st = PresetSystemTime();
    EXPECT_FALSE(VariantTimeToSystemTime(bad, st));
  }
  double date = 7;
  EXPECT_FALSE(SystemTimeToVariantTime(MakeSystemTime(10000, 1, 1), date));
  EXPECT_FALSE(SystemTimeToVariantTime(MakeSystemTime(99, 12, 31), date));
  EXPECT_FALSE(SystemTimeToVariantTime(MakeSystemTime(2023, 2, 29), date));
  EXPECT_EQ(date, 7);
  ASSERT_TRUE(SystemTimeToVariantTime(MakeSystemTime(100, 1, 1), date));
  // 0100-01-01 is day -657434, one above the exclusive lower bound -657435 of
  // VariantTimeToSystemTime.
  EXPECT_EQ(date, -657434.0);
  ASSERT_TRUE(SystemTimeToVariantTime(MakeSystemTime(9999, 12, 31, 23, 59, 59), date));
  EXPECT_LT(date, 2958466.0);
}

}  // namespace
}  // namespace zorvplatform::calendar
