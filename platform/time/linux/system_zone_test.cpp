// The system zone on the library's own TZif reader: how TZ is read, that
// changes are seen between calls, and that readers survive a zone swap.
// Linux only: TZ and zone files are the Linux zone source's setting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/time/calendar.h"
#include "platform/time/local_time.h"
#include "tests/support/test_support.h"
#include "tests/support/tzif_builder.h"

namespace zorvplatform {
namespace {

using testsupport::MakeSystemTime;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using tziftesting::BuildTzif;
using tziftesting::TzifParts;

std::string Text(const SYSTEMTIME& st) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute);
  return text;
}

std::string ToLocal(const SYSTEMTIME& utc) {
  SYSTEMTIME local{};
  if (!UtcToSystemLocal(utc, local)) return "failed";
  return Text(local);
}

std::string ToUtc(const SYSTEMTIME& local) {
  SYSTEMTIME utc{};
  if (!SystemLocalToUtc(local, utc)) return "failed";
  return Text(utc);
}

std::string FixedZone(std::int32_t offset, const char* footer) {
  TzifParts parts;
  parts.types = {{offset, false, 0}};
  parts.abbreviations = std::string("XXX\0", 4);
  parts.footer = footer;
  return BuildTzif(parts);
}

// A zone folder that TZDIR names for the fixture's life.
class SystemZoneTest : public ::testing::Test {
 protected:
  SystemZoneTest() : tzdir_("TZDIR", tmp_.Path("zoneinfo").c_str()) {
    std::filesystem::create_directories(tmp_.Path("zoneinfo/Test"));
    tmp_.WriteFile("zoneinfo/Test/Berlin", BuildTzif(tziftesting::BerlinParts()));
    tmp_.WriteFile("zoneinfo/Test/Kolkata", FixedZone(19800, "IST-5:30"));
    tmp_.WriteFile("zoneinfo/Test/Broken", BuildTzif(tziftesting::BerlinParts()).substr(0, 60));
  }
  TempDir tmp_;
  ScopedEnv tzdir_;
  ScopedEnv tz_{"TZ", "UTC0"};
};

// TZ is set without tzset between rows: every row is a change the next call
// must see.
TEST_F(SystemZoneTest, ReadsTzAsTheCLibraryDoesAndSeesEveryChange) {
  const std::string berlinPath = tmp_.Path("zoneinfo/Test/Berlin");
  struct Row {
    std::string tz;
    const char* summer;  // local time of 2024-07-01 12:00 UTC
    const char* winter;  // local time of 2024-01-15 12:00 UTC
  };
  const Row rows[] = {
      {"Test/Berlin", "2024-07-01 14:00", "2024-01-15 13:00"},
      {":Test/Kolkata", "2024-07-01 17:30", "2024-01-15 17:30"},
      {berlinPath, "2024-07-01 14:00", "2024-01-15 13:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2024-07-01 14:00", "2024-01-15 13:00"},
      {"EST5EDT", "2024-07-01 08:00", "2024-01-15 07:00"},  // no such file: default rules
      {"<+0530>-5:30", "2024-07-01 17:30", "2024-01-15 17:30"},
      {"UTC0", "2024-07-01 12:00", "2024-01-15 12:00"},
      {"JST-9", "2024-07-01 21:00", "2024-01-15 21:00"},
      {"", "2024-07-01 12:00", "2024-01-15 12:00"},
      {"Test/Missing", "2024-07-01 12:00", "2024-01-15 12:00"},  // unreadable: UTC
      {"Test/Broken", "2024-07-01 12:00", "2024-01-15 12:00"},
      {"Test", "2024-07-01 12:00", "2024-01-15 12:00"},  // a folder
      {"Test/Berlin", "2024-07-01 14:00", "2024-01-15 13:00"},
  };
  const SYSTEMTIME summer = MakeSystemTime(2024, 7, 1, 12, 0), winter = MakeSystemTime(2024, 1, 15, 12, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE("TZ=" + row.tz);
    ScopedEnv tz("TZ", row.tz.c_str());
    EXPECT_EQ(ToLocal(summer), row.summer);
    EXPECT_EQ(ToLocal(winter), row.winter);
    SYSTEMTIME local{};
    ASSERT_TRUE(UtcToSystemLocal(summer, local));
    EXPECT_EQ(ToUtc(local), Text(summer));
  }
}

// Every way of changing the environment: TZ added after other variables came
// and went, removed, replaced by putenv, and a putenv string edited in place.
TEST_F(SystemZoneTest, SeesTzChangedInAnyWay) {
  static char entry[] = "TZ=JST-9";
  const SYSTEMTIME utc = MakeSystemTime(2024, 1, 15, 12, 0);
  ScopedEnv keep("TZ", nullptr);
  ScopedEnv other("SYSTEM_ZONE_TEST", "1");
  ScopedEnv tzdir("TZDIR", nullptr);
  const std::string fromFile = ToLocal(utc);  // /etc/localtime
  setenv("TZ", "UTC0", 1);
  EXPECT_EQ(ToLocal(utc), "2024-01-15 12:00");
  unsetenv("SYSTEM_ZONE_TEST");
  setenv("TZ", "<+03>-3", 1);
  EXPECT_EQ(ToLocal(utc), "2024-01-15 15:00");
  unsetenv("TZ");
  EXPECT_EQ(ToLocal(utc), fromFile);
  setenv("SYSTEM_ZONE_TEST", "2", 1);
  EXPECT_EQ(ToLocal(utc), fromFile);
  putenv(entry);
  EXPECT_EQ(ToLocal(utc), "2024-01-15 21:00");
  std::memcpy(entry, "TZ=UTC0", 8);
  EXPECT_EQ(ToLocal(utc), "2024-01-15 12:00");
  setenv("TZ", "UTC0", 1);  // the static string leaves the environment
}

TEST_F(SystemZoneTest, SeesAChangedZoneFolder) {
  TempDir other;
  std::filesystem::create_directories(other.Path("Test"));
  other.WriteFile("Test/Berlin", FixedZone(3 * 3600, "<+03>-3"));
  ScopedEnv tz("TZ", "Test/Berlin");
  const SYSTEMTIME winter = MakeSystemTime(2024, 1, 15, 12, 0);
  EXPECT_EQ(ToLocal(winter), "2024-01-15 13:00");
  ScopedEnv dir("TZDIR", other.path().c_str());
  EXPECT_EQ(ToLocal(winter), "2024-01-15 15:00");
}

// A rule string alone keeps the documented readings of the hours a change
// skips (offset before the change) and repeats (first occurrence), in years
// far from today too.
TEST_F(SystemZoneTest, RuleStringKeepsSkippedAndRepeatedHours) {
  ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  struct Row {
    SYSTEMTIME local;
    const char* utc;
  };
  const Row rows[] = {
      {MakeSystemTime(2024, 3, 31, 2, 30), "2024-03-31 00:30"},   // skipped: daylight time
      {MakeSystemTime(2024, 10, 27, 2, 30), "2024-10-27 00:30"},  // repeated: first
      {MakeSystemTime(2024, 10, 27, 3, 30), "2024-10-27 02:30"},
      {MakeSystemTime(2150, 10, 25, 2, 30), "2150-10-25 00:30"},
      {MakeSystemTime(1700, 3, 28, 2, 30), "1700-03-28 00:30"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Text(row.local));
    EXPECT_EQ(ToUtc(row.local), row.utc);
  }
  EXPECT_EQ(ToLocal(MakeSystemTime(2150, 7, 1, 12, 0)), "2150-07-01 14:00");
}

// The zone's rule holds through the last valid year, in both directions.
TEST_F(SystemZoneTest, DaylightSavingHoldsThroughTheLastValidYear) {
  struct Row {
    const char* tz;
    SYSTEMTIME utc;
    const char* local;
  };
  const Row rows[] = {
      {"EST5EDT,M3.2.0,M11.1.0", MakeSystemTime(30000, 7, 1, 12, 0), "30000-07-01 08:00"},
      {"EST5EDT,M3.2.0,M11.1.0", MakeSystemTime(30000, 1, 1, 12, 0), "30000-01-01 07:00"},
      {"EST5EDT,M3.2.0,M11.1.0", MakeSystemTime(30827, 7, 1, 12, 0), "30827-07-01 08:00"},
      {"EST5EDT,M3.2.0,M11.1.0", MakeSystemTime(30827, 12, 31, 23, 0), "30827-12-31 18:00"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", MakeSystemTime(30000, 7, 1, 12, 0), "30000-07-01 22:00"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", MakeSystemTime(30500, 1, 10, 12, 0), "30500-01-10 23:00"},
      {"Test/Berlin", MakeSystemTime(30827, 7, 1, 12, 0), "30827-07-01 14:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.tz) + " " + Text(row.utc));
    ScopedEnv tz("TZ", row.tz);
    EXPECT_EQ(ToLocal(row.utc), row.local);
    SYSTEMTIME local{};
    ASSERT_TRUE(UtcToSystemLocal(row.utc, local));
    EXPECT_EQ(ToUtc(local), Text(row.utc));
  }
}

// Without TZ the zone is /etc/localtime, as the C library reads it.
TEST_F(SystemZoneTest, WithoutTzAgreesWithTheCLibrary) {
  ScopedEnv tz("TZ", nullptr);
  tzset();
  for (std::int64_t t = -2'000'000'000; t < 4'000'000'000; t += 86'400 * 97 + 3'611) {
    const time_t tt = static_cast<time_t>(t);
    std::tm fields{};
    ASSERT_NE(localtime_r(&tt, &fields), nullptr);
    SYSTEMTIME utc{};
    calendar::TicksToSystemTime(
        static_cast<std::uint64_t>(t + calendar::kUnixEpochSeconds) * calendar::kTicksPerSecond, utc);
    char expected[80];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min);
    ASSERT_EQ(ToLocal(utc), expected) << "at " << t;
  }
}

// A zone file replaced under a running process is seen within about a
// second, while other threads convert: each of them gets the old zone or the
// new one, never anything else.
TEST_F(SystemZoneTest, ReplacedZoneFileIsSeenWhileThreadsConvert) {
  const std::string path = tmp_.Path("zone");
  tmp_.WriteFile("zone", FixedZone(3600, "<+01>-1"));
  ScopedEnv tz("TZ", path.c_str());
  const SYSTEMTIME utc = MakeSystemTime(2024, 1, 15, 12, 0);
  ASSERT_EQ(ToLocal(utc), "2024-01-15 13:00");

  std::atomic<int> wrong{0}, switched{0};
  std::vector<std::thread> threads;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      while (std::chrono::steady_clock::now() < deadline) {
        const std::string local = ToLocal(utc);
        if (local == "2024-01-15 15:00") {
          ++switched;
          return;
        }
        if (local != "2024-01-15 13:00") ++wrong;
      }
    });
  }
  tmp_.WriteFile("zone.new", FixedZone(3 * 3600, "<+03>-3"));
  std::filesystem::rename(tmp_.Path("zone.new"), path);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(switched.load(), 4);
}

}  // namespace
}  // namespace zorvplatform
