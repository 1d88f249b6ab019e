// Every zone of the real database against zdump: UTC to local time through
// the catalogue's record over the current year, at its transitions and every
// six hours.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

#include "libplatform/time.h"
#include "libplatform/timezone.h"
#include "platform/os/zone_source.h"
#include "platform/time/calendar.h"
#include "platform/time/timezone_catalog.h"
#include "platform/time/tzrule.h"
#include "platform/time/zone_history.h"
#include "tests/support/test_support.h"

namespace {

using namespace zorvplatform;
using testsupport::U8;

// Zones and rule strings are read from this directory by setting TZDIR to it around each read.
constexpr const char* kDatabase = "/usr/share/zoneinfo";

// zdump's view of one zone, in seconds east: the offset at the start of the queried range and each
// later change, keyed by the UTC instant it takes effect.
struct ZoneHistory {
  std::int64_t initialOffset = 0;                              // seconds east
  std::vector<std::pair<std::int64_t, std::int64_t>> changes;  // Unix time -> offset

  // Linear scan in list order: the last listed change at or before t wins, and before any change
  // the initial offset holds.
  std::int64_t OffsetAt(std::int64_t t) const {
    std::int64_t offset = initialOffset;
    for (const auto& [when, to] : changes)
      if (when <= t) offset = to;
    return offset;
  }
};

// "+01", "-0330", "+123456": seconds east.
bool ParseOffset(const std::string& text, std::int64_t& seconds) {
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return false;
  // Pads the digits after the sign with zeros to six: "+01" becomes 010000, 3600 s; "-0330"
  // becomes 033000, -12600 s. Text shorter than three characters or without a sign is refused.
  const std::string digits = text.substr(1) + std::string(6 - std::min<std::size_t>(6, text.size() - 1), '0');
  const std::int64_t value = std::stoll(digits.substr(0, 2)) * 3600 + std::stoll(digits.substr(2, 2)) * 60 +
                             std::stoll(digits.substr(4, 2));
  seconds = text[0] == '-' ? -value : value;
  return true;
}

std::int64_t UnixDays(int y, int m, int d) {
  // Day count from 1970-01-01, negative before it, on the same calendar the conversions under test
  // use.
  return calendar::DaysSince1601(y, m, d) - calendar::kUnixEpochSeconds / 86400;
}

// Parses "zdump -i" output: a TZ="name" line, then "-\t-\tOFFSET..." and one
// line per change: "YYYY-MM-DD\tHH[:MM[:SS]]\tOFFSET..." in the new local time.
std::map<std::string, ZoneHistory> ParseZdump(const std::string& out) {
  std::map<std::string, ZoneHistory> zones;
  std::istringstream in(out);
  std::string line;
  ZoneHistory* zone = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("TZ=\"", 0) == 0) {
      // Strips the TZ=" prefix and the closing quote; map pointers stay valid as later zones are
      // inserted.
      zone = &zones[line.substr(4, line.size() - 5)];
      continue;
    }
    // Lines before the first zone header, and blank lines, are skipped.
    if (zone == nullptr || line.empty()) continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    // Date, time and offset are needed; any further fields are ignored.
    if (fields.size() < 3) continue;
    std::int64_t offset;
    if (!ParseOffset(fields[2], offset)) continue;
    if (fields[0] == "-") {
      zone->initialOffset = offset;
      continue;
    }
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (std::sscanf(fields[0].c_str(), "%d-%d-%d", &y, &mo, &d) != 3) continue;
    // The time may be just HH or HH:MM; the parts not given stay zero.
    std::sscanf(fields[1].c_str(), "%d:%d:%d", &h, &mi, &s);
    // zdump gives the change in the new local time, so subtracting the new offset yields UTC:
    // 2024-03-31 03:00 at +02 is 1711846800.
    const std::int64_t local = UnixDays(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    zone->changes.emplace_back(local - offset, offset);
  }
  return zones;
}

// zdump's changes of `zones` from the start of year `from` to the start of `to`.
bool RunZdump(const std::vector<std::string>& zones, int from, int to,
              std::map<std::string, ZoneHistory>& out) {
  std::vector<std::string> argv = {"zdump", "-i", "-c", std::to_string(from) + "," + std::to_string(to)};
  argv.insert(argv.end(), zones.begin(), zones.end());
  const testsupport::ChildResult zdump = testsupport::RunChild(argv);
  // Only a nonzero exit with no output counts as zdump missing; output from a failing run is still
  // parsed.
  if (zdump.exit_code != 0 && zdump.out.empty()) return false;
  out = ParseZdump(zdump.out);
  return true;
}

SYSTEMTIME FromUnix(std::int64_t t) {
  SYSTEMTIME st{};
  // Unix seconds plus the epoch's seconds since 1601, scaled to ticks.
  calendar::TicksToSystemTime(
      static_cast<std::uint64_t>(t + calendar::kUnixEpochSeconds) * calendar::kTicksPerSecond, st);
  return st;
}

std::int64_t ToUnix(const SYSTEMTIME& st) {
  std::uint64_t ticks = 0;
  calendar::SystemTimeToTicks(st, ticks);
  // Inverse of FromUnix, dropping any fraction of a second.
  return static_cast<std::int64_t>(ticks / calendar::kTicksPerSecond) - calendar::kUnixEpochSeconds;
}

// With TZDIR naming kDatabase.
bool ReadRule(const std::string& key, zorvplatform::tz::PosixTz& posix) {
  const os::Result<os::ZoneData> data = os::ReadZone(key);
  // False when the zone cannot be read or its rule string does not parse.
  return data && zorvplatform::tz::ParsePosixTz(data->annualRule, posix);
}

// The zones of kDatabase; empty when there is none.
std::vector<std::string> DatabaseZones() {
  testsupport::ScopedEnv tzdir("TZDIR", kDatabase);
  return os::ListZones().keys;
}

bool HasDaylightRule(const std::string& key) {
  zorvplatform::tz::PosixTz posix;
  return ReadRule(key, posix) && posix.hasDst;
}

// Whether the zone's rule string fits the annual record exactly (to the
// millisecond): month/week rules with times of 0 to 24 hours, or none.
bool RuleFitsTheRecord(const std::string& key) {
  zorvplatform::tz::PosixTz posix;
  // A zone without a readable rule or without daylight time is treated as fitting.
  if (!ReadRule(key, posix) || !posix.hasDst) return true;
  for (const auto& date : {posix.start, posix.end})
    if (date.kind == zorvplatform::tz::PosixDate::kMonthWeek && (date.time < 0 || date.time > 86400))
      return false;
  return true;
}

TEST(TimeZoneOracleTest, EveryZoneAgreesWithZdumpOverTheCurrentYear) {
  // TZDIR is set again below because DatabaseZones sets it only inside its own scope.
  if (DatabaseZones().empty()) GTEST_SKIP() << "no zone database at " << kDatabase;
  testsupport::ScopedEnv tzdir("TZDIR", kDatabase);
  CTimeZone zones;
  std::vector<CString> keys;
  CString current;
  ASSERT_TRUE(zones.GetTimeZones(keys, current));

  // The year of the current system clock, so the instants checked move with the date the test
  // runs.
  const int year = CTimeStamp(true).GetSystemTime().wYear;
  std::vector<std::string> names;
  for (const CString& key : keys) names.push_back(U8(key));
  std::map<std::string, ZoneHistory> oracle;
  if (!RunZdump(names, year, year + 1, oracle)) GTEST_SKIP() << "zdump is not available";
  // Each key must give exactly one zdump block; a zone zdump skipped, or two keys naming one
  // block, would change the count.
  ASSERT_EQ(oracle.size(), keys.size());

  // Unix seconds of the first instant of the year and of the next year.
  const std::int64_t begin = UnixDays(year, 1, 1) * 86400, end = UnixDays(year + 1, 1, 1) * 86400;
  std::vector<std::string> differing, unexpected;
  for (const CString& wkey : keys) {
    const std::string key = U8(wkey);
    const auto found = oracle.find(key);
    ASSERT_NE(found, oracle.end()) << key;
    const ZoneHistory& history = found->second;
    std::vector<std::int64_t> instants;
    // Every six hours: 1460 instants in a common year, 1464 in a leap year.
    for (std::int64_t t = begin; t < end; t += 6 * 3600) instants.push_back(t);
    for (const auto& change : history.changes)
      for (std::int64_t delta : {-3601, -1, 0, 1, 3600}) instants.push_back(change.first + delta);
    std::string firstDifference;
    for (std::int64_t t : instants) {
      // Instants pushed outside the year by the deltas are dropped.
      if (t < begin || t >= end) continue;
      SYSTEMTIME time = FromUnix(t);
      ASSERT_TRUE(zones.ConvertUTCTimeToLocal(time, wkey, true)) << key;
      // The converted local time minus the UTC time it came from, in seconds east.
      const std::int64_t offset = ToUnix(time) - t;
      // Only the first mismatch per zone is kept for the report.
      if (offset != history.OffsetAt(t) && firstDifference.empty())
        firstDifference = key + " at " + std::to_string(t) + ": " + std::to_string(offset) + " instead of " +
                          std::to_string(history.OffsetAt(t));
    }
    if (firstDifference.empty()) continue;
    // Every mismatching zone is listed for the printout; only those expected to fit go on to fail
    // the test.
    differing.push_back(key);
    // A zone without daylight saving in its rule string whose year still has
    // changes (the explicit transitions of the data) cannot be expressed either.
    if (RuleFitsTheRecord(key) && !(!history.changes.empty() && !HasDaylightRule(key)))
      unexpected.push_back(firstDifference);
  }
  std::string list;
  for (const std::string& key : differing) list += " " + key;
  // Informational only: this printout never fails the test.
  std::printf("zones whose rules an annual record cannot express exactly in %d:%s\n", year, list.c_str());
  EXPECT_TRUE(unexpected.empty()) << ::testing::PrintToString(unexpected);
}

// The full history (explicit transitions, then the rule string) against zdump:
// every zone across the end of 32-bit time, and zones with unusual rules over
// two centuries and where the rule's 400-year cycle repeats.
TEST(TimeZoneOracleTest, ZoneHistoryAgreesWithZdump) {
  const std::vector<std::string> zones = DatabaseZones();
  if (zones.empty()) GTEST_SKIP() << "no zone database at " << kDatabase;
  testsupport::ScopedEnv tzdir("TZDIR", kDatabase);
  const std::vector<std::string> unusual = {
      "Europe/Berlin",       "America/New_York",  "Asia/Gaza",    "America/Santiago", "Europe/Dublin",
      "Australia/Lord_Howe", "Africa/Casablanca", "America/Nuuk", "Asia/Jerusalem",   "Pacific/Chatham"};
  struct Range {
    const std::vector<std::string>* zones;
    int from, to;
  };
  for (const Range& range :
       {Range{&zones, 2035, 2041}, Range{&unusual, 1900, 2100}, Range{&unusual, 2430, 2445}}) {
    std::map<std::string, ZoneHistory> oracle;
    // Each range gets its own zdump run and its own half-open window [begin, end).
    if (!RunZdump(*range.zones, range.from, range.to, oracle)) GTEST_SKIP() << "zdump is not available";
    const std::int64_t begin = UnixDays(range.from, 1, 1) * 86400, end = UnixDays(range.to, 1, 1) * 86400;
    for (const std::string& name : *range.zones) {
      SCOPED_TRACE(name);
      const os::Result<os::ZoneData> data = os::ReadZone(name);
      // tz::ZoneHistory is the class under test; the unqualified ZoneHistory of this file holds
      // zdump's answer.
      tz::ZoneHistory history;
      ASSERT_TRUE(data.ok());
      ASSERT_TRUE(history.Load(*data));
      // operator[] yields an empty history, offset 0 with no changes, for a name zdump printed
      // nothing for.
      const ZoneHistory& expected = oracle[name];
      std::vector<std::int64_t> instants = {begin, end - 1};
      for (const auto& change : expected.changes)
        for (std::int64_t delta : {-86400, -1, 0, 1}) instants.push_back(change.first + delta);
      int differences = 0;
      for (std::int64_t t : instants) {
        if (t < begin || t >= end) continue;
        // At most three mismatches are reported per zone and range; later ones are only counted.
        if (history.OffsetAt(t) != expected.OffsetAt(t) && ++differences <= 3)
          ADD_FAILURE() << "at " << t << ": " << history.OffsetAt(t) << " instead of "
                        << expected.OffsetAt(t);
      }
    }
  }
}

}  // namespace
