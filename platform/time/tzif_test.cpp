// The TZif reader: versions, every length checked, malformed files refused.
#include "platform/time/tzif.h"

#include <gtest/gtest.h>

#include "platform/time/timezone_catalog.h"
#include "platform/time/tzif_testing.h"

namespace {

using tziftesting::BerlinParts;
using tziftesting::BuildTzif;
using tziftesting::TzifParts;
using zorvplatform::tz::ParseTzif;
using zorvplatform::tz::TzifData;

// Version 4 also carries two leap-second records and version 3 the indicator flags, so the reader
// must step over both sections in place.
TEST(TzifTest, ReadsEveryVersion) {
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    TzifParts parts = BerlinParts(version);
    parts.leapCount = version == 4 ? 2 : 0;
    parts.indicators = version == 3;
    TzifData data;
    ASSERT_TRUE(ParseTzif(BuildTzif(parts), data));
    EXPECT_EQ(data.version, version);
    EXPECT_EQ(data.transitions, parts.transitions);
    EXPECT_EQ(data.transitionTypes, parts.transitionTypes);
    ASSERT_EQ(data.types.size(), 2u);
    EXPECT_EQ(data.types[1].utcOffset, 7200);
    EXPECT_TRUE(data.types[1].isDst);
    EXPECT_EQ(data.types[1].abbreviationIndex, 4);
    // A version 1 file ends after its 32-bit block, so no footer is read.
    EXPECT_EQ(data.footer, version == 1 ? "" : parts.footer);
  }
}

TEST(TzifTest, ReadsSixtyFourBitTimesOfLaterVersions) {
  TzifParts parts = BerlinParts();
  // Both fall outside a 32-bit time, so equality shows the times kept are the 8-byte ones of the
  // second block.
  parts.transitions = {-5000000000LL, 4102444800LL};  // 1811 and 2100: beyond 32 bits
  TzifData data;
  ASSERT_TRUE(ParseTzif(BuildTzif(parts), data));
  EXPECT_EQ(data.transitions, parts.transitions);
}

TEST(TzifTest, EveryTruncationIsRefused) {
  for (int version : {1, 2}) {
    TzifParts parts = BerlinParts(version);
    parts.leapCount = 1;
    parts.indicators = true;
    // One leap record and the indicators make every section present, so each can be cut short.
    const std::string file = BuildTzif(parts);
    TzifData data;
    // The whole file parses first, so each failure below comes from the truncation alone.
    ASSERT_TRUE(ParseTzif(file, data));
    for (std::size_t length = 0; length < file.size(); ++length) {
      SCOPED_TRACE(length);
      // Copy so that the sanitizers see any read past the end.
      const std::string part = file.substr(0, length);
      EXPECT_FALSE(ParseTzif(part, data));
    }
  }
}

// Each row alters the parts before the file is built or patches its bytes afterwards.
TEST(TzifTest, RefusesInconsistentFiles) {
  struct Row {
    const char* what;
    void (*change)(TzifParts&);
    void (*patch)(std::string&);
  };
  const Row rows[] = {
      {"transitions out of order",
       [](TzifParts& s) {
         // Descending times break the strictly ascending check.
         s.transitions = {1729990800, 1711846800};
       },
       nullptr},
      {"repeated transition",
       [](TzifParts& s) {
         // Equal times fail the same check, which refuses ties.
         s.transitions = {1711846800, 1711846800};
       },
       nullptr},
      {"type index beyond the types",
       [](TzifParts& s) {
         // Type index 2 with only two types.
         s.transitionTypes = {1, 2};
       },
       nullptr},
      {"no types",
       [](TzifParts& s) {
         // A type count of zero is refused in the header; the transitions go too, so nothing
         // refers to a type.
         s.types.clear();
         s.transitions.clear();
         s.transitionTypes.clear();
       },
       nullptr},
      {"no abbreviations",
       [](TzifParts& s) {
         // A character count of zero is refused; one type with index 0 stays, so only the
         // abbreviations are missing.
         s.abbreviations.clear();
         s.types = {{0, false, 0}};
         s.transitions.clear();
         s.transitionTypes.clear();
       },
       nullptr},
      {"abbreviation index beyond the characters", [](TzifParts& s) { s.types[1].abbreviationIndex = 9; },
       nullptr},
      {"offset out of range", [](TzifParts& s) { s.types[0].utcOffset = INT32_MIN; }, nullptr},
      {"footer without its final newline", [](TzifParts& s) { s.footer = "CET-1\nx"; }, nullptr},
      {"bad magic", nullptr, [](std::string& f) { f[0] = 'X'; }},
      {"unknown version", nullptr, [](std::string& f) { f[4] = '5'; }},
      {"second header of another version", nullptr, [](std::string& f) { f[f.find("TZif", 4) + 4] = '3'; }},
      {"daylight flag not 0 or 1", nullptr, [](std::string& f) { f[44 + 8 + 2 + 4] = 2; }},
      {"huge transition count", nullptr, [](std::string& f) { f[32] = '\x7f'; }},
      {"huge character count", nullptr, [](std::string& f) { f[40] = '\xff'; }},
      {"indicator count not the type count", nullptr, [](std::string& f) { f[23] = 1; }},
      {"text after the footer", nullptr, [](std::string& f) { f += "x"; }},
      {"no footer", nullptr, [](std::string& f) { f.resize(f.rfind('\n', f.size() - 2)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TzifParts parts = BerlinParts();
    if (row.change) row.change(parts);
    std::string file = BuildTzif(parts);
    // Patch offsets follow the header layout: four magic bytes, the version and 15 reserved bytes,
    // then six 4-byte counts. So byte 23 is the low byte of the UT indicator count, 32 the high
    // byte of the transition count and 40 that of the character count. 44 + 8 + 2 + 4 passes two
    // 4-byte transitions, their two type indices and the first type's offset, reaching its
    // daylight flag.
    if (row.patch) row.patch(file);
    TzifData data;
    EXPECT_FALSE(ParseTzif(file, data));
  }
  TzifData data;
  // One byte over the size limit is refused before the header is looked at.
  EXPECT_FALSE(ParseTzif(std::string(zorvplatform::tz::kMaxTzifBytes + 1, 'T'), data));
}

TEST(TzifTest, ZoneRecordComesFromTheFooterElseTheLastType) {
  zorvplatform::tz::ZoneRule rule;
  ASSERT_TRUE(zorvplatform::tz::ZoneRuleFromTzif(BuildTzif(BerlinParts()), 2026, rule));
  // Bias is in minutes west, so one hour east is -60.
  EXPECT_EQ(rule.bias, -60);
  EXPECT_EQ(rule.daylightBias, -60);
  EXPECT_EQ(rule.daylightDate.wMonth, 3);

  // Version 1 (and an empty footer): the offset of the last type in use.
  for (int version : {1, 2}) {
    TzifParts parts = BerlinParts(version);
    // The last transition uses type 1, whose 7200 s east gives a bias of -120 and no daylight
    // dates.
    parts.transitionTypes = {0, 1};
    parts.footer = "";
    ASSERT_TRUE(zorvplatform::tz::ZoneRuleFromTzif(BuildTzif(parts), 2026, rule));
    EXPECT_EQ(rule.bias, -120);
    EXPECT_EQ(rule.standardDate.wMonth, 0);
  }
  TzifParts bad = BerlinParts();
  // A rule string with a start date but no end date; no record may be produced from it.
  bad.footer = "CET-1CEST,M3.5.0";
  EXPECT_FALSE(zorvplatform::tz::ZoneRuleFromTzif(BuildTzif(bad), 2026, rule));
}

// v1 keeps the offset of its last transition forever; v2 follows the rule string after it.
TEST(TzifTest, ZoneHistoryUsesTransitionsThenTheRule) {
  struct Row {
    std::int64_t t;
    std::int32_t v2;  // with the rule string
    std::int32_t v1;  // version 1: the last offset stays
  };
  const Row rows[] = {
      {1685577600, 3600, 3600},  // 2023-06-01: before the first transition, the first type
      {1711846799, 3600, 3600}, {1711846800, 7200, 7200},
      {1729990799, 7200, 7200}, {1729990800, 3600, 3600},  // the last transition
      {4109878799, 3600, 3600},                            // 2100-03-28 00:59:59 UTC, by the rule
      {4109878800, 7200, 3600}, {4118083200, 7200, 3600},
  };
  zorvplatform::tz::ZoneHistory v2, v1;
  ASSERT_TRUE(v2.Load(BuildTzif(BerlinParts(2))));
  ASSERT_TRUE(v1.Load(BuildTzif(BerlinParts(1))));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.t);
    EXPECT_EQ(v2.OffsetAt(row.t), row.v2);
    EXPECT_EQ(v1.OffsetAt(row.t), row.v1);
  }
  // A 100-byte prefix must fail to load.
  EXPECT_FALSE(v2.Load(BuildTzif(BerlinParts(2)).substr(0, 100)));
  EXPECT_EQ(v2.OffsetAt(4118083200), 7200);  // unchanged by the failed load
}

// Transitions far apart, in clusters seconds apart, and on and around the
// 2^22-second steps from 2^34 seconds before the last one: every instant
// next to each transition gets the offset a linear search gives.
TEST(TzifTest, ZoneHistoryFindsEveryTransition) {
  TzifParts parts = BerlinParts();
  // A third type with offset 0 lets neighbouring transitions differ.
  parts.types = {{3600, false, 0}, {7200, true, 4}, {0, false, 0}};
  parts.footer = "";  // the last offset stays
  // indexed is where the bucket index of the explicit transitions begins: 2^34 seconds before the
  // last one.
  const std::int64_t last = 1900000000, step = std::int64_t{1} << 22,
                     indexed = last - (std::int64_t{1} << 34);
  // One transition at -2^59 and one 20 billion seconds before the index start are reached only by
  // binary search; three more sit on and around that start.
  parts.transitions = {-(std::int64_t{1} << 59), indexed - 20000000000, indexed - 1, indexed, indexed + 1};
  // Advancing by 37 buckets and 12345 seconds shifts where t falls within its bucket each time;
  // the loop stops two buckets short of the last transition.
  for (std::int64_t t = indexed + step - 1; t < last - 2 * step; t += 37 * step + 12345) {
    // Clusters one and two seconds apart, one an hour later, and one on the next bucket boundary:
    // t plus the rest of its bucket.
    for (std::int64_t d :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{3600}, step - (t - indexed) % step})
      if (parts.transitions.back() < t + d) parts.transitions.push_back(t + d);
  }
  parts.transitions.push_back(last - step);
  parts.transitions.push_back(last);
  parts.transitionTypes.clear();
  // Types cycle irregularly so that most neighbours differ: indices 0, 1, 2, 1, 2, 0 and so on.
  for (std::size_t i = 0; i < parts.transitions.size(); ++i)
    parts.transitionTypes.push_back(static_cast<std::uint8_t>((i * 7 + i / 3) % 3));
  // Times before 1901 have no 32-bit form: the file holds its data in the
  // 64-bit block only, as slim files do.
  std::string bytes;
  // The 32-bit block holds default parts, and the reader keeps only the 64-bit one.
  tziftesting::PutBlock(bytes, TzifParts{}, 4);
  tziftesting::PutBlock(bytes, parts, 8);
  bytes += "\n" + parts.footer + "\n";
  zorvplatform::tz::ZoneHistory history;
  ASSERT_TRUE(history.Load(bytes));
  // Linear reference: the type of the last transition at or before t, else the first type's
  // offset.
  const auto expected = [&](std::int64_t t) {
    std::int32_t offset = parts.types[0].utcOffset;
    for (std::size_t i = 0; i < parts.transitions.size() && parts.transitions[i] <= t; ++i)
      offset = parts.types[parts.transitionTypes[i]].utcOffset;
    return offset;
  };
  int differences = 0;
  // A second before, at and after every transition.
  for (std::int64_t transition : parts.transitions)
    for (std::int64_t t : {transition - 1, transition, transition + 1})
      if (history.OffsetAt(t) != expected(t) && ++differences <= 3)
        ADD_FAILURE() << "at " << t << ": " << history.OffsetAt(t) << " instead of " << expected(t);
}

}  // namespace

namespace {

TEST(ZoneNamesTest, SafeNamesAndNamesFromPaths) {
  using zorvplatform::tz::IsSafeZoneName;
  using zorvplatform::tz::ZoneNameFromPath;
  // Names must be relative paths of plain components: no empty name, leading slash, dot segment,
  // empty or trailing component, space, backslash or newline.
  for (const char* good : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5",
                           "Etc/GMT-14", "America/Port-au-Prince", "posix/Europe/Berlin"})
    EXPECT_TRUE(IsSafeZoneName(good)) << good;
  for (const char* bad : {"", "/etc/passwd", "../escape", "Europe/../../escape", "Europe//Berlin", "Europe/",
                          "./UTC", "Europe/Ber lin", "Europe\\Berlin", "Zone\n"})
    EXPECT_FALSE(IsSafeZoneName(bad)) << bad;

  struct Row {
    const char* path;
    const char* dir;
    const char* name;
  };
  // Expected: the part after dir when the path lies inside it at a component boundary, so
  // /opt/tzdata is not inside /opt/tz. A path through a zoneinfo directory still gives the rest,
  // even under another dir or after a leading "..". /etc/localtime gives nothing.
  const Row rows[] = {
      {"/usr/share/zoneinfo/Europe/Berlin", "/usr/share/zoneinfo", "Europe/Berlin"},
      {"../usr/share/zoneinfo/Etc/UTC", "/usr/share/zoneinfo", "Etc/UTC"},
      {"/opt/tz/Asia/Tokyo", "/opt/tz", "Asia/Tokyo"},
      {"/opt/tzdata/Asia/Tokyo", "/opt/tz", ""},
      {"/var/db/timezone/zoneinfo/America/New_York", "/usr/share/zoneinfo", "America/New_York"},
      {"/etc/localtime", "/usr/share/zoneinfo", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(ZoneNameFromPath(row.path, row.dir), row.name) << row.path;
}

}  // namespace
