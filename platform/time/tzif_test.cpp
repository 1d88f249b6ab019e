// The TZif reader: versions, every length checked, malformed files refused.
#include "platform/time/tzif.h"

#include <gtest/gtest.h>

#include "platform/time/timezone_catalog.h"
#include "platform/time/tzif_testing.h"

namespace {

using tziftesting::BerlinSpec;
using tziftesting::BuildTzif;
using tziftesting::TzifSpec;
using zorvplatform::tz::ParseTzif;
using zorvplatform::tz::TzifData;

TEST(TzifTest, ReadsEveryVersion) {
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    TzifSpec spec = BerlinSpec(version);
    spec.leapCount = version == 4 ? 2 : 0;
    spec.indicators = version == 3;
    TzifData data;
    ASSERT_TRUE(ParseTzif(BuildTzif(spec), data));
    EXPECT_EQ(data.version, version);
    EXPECT_EQ(data.transitions, spec.transitions);
    EXPECT_EQ(data.transitionTypes, spec.transitionTypes);
    ASSERT_EQ(data.types.size(), 2u);
    EXPECT_EQ(data.types[1].utcOffset, 7200);
    EXPECT_TRUE(data.types[1].isDst);
    EXPECT_EQ(data.types[1].abbreviationIndex, 4);
    EXPECT_EQ(data.footer, version == 1 ? "" : spec.footer);
  }
}

TEST(TzifTest, ReadsSixtyFourBitTimesOfLaterVersions) {
  TzifSpec spec = BerlinSpec();
  spec.transitions = {-5000000000LL, 4102444800LL};  // 1811 and 2100: beyond 32 bits
  TzifData data;
  ASSERT_TRUE(ParseTzif(BuildTzif(spec), data));
  EXPECT_EQ(data.transitions, spec.transitions);
}

TEST(TzifTest, EveryTruncationIsRefused) {
  for (int version : {1, 2}) {
    TzifSpec spec = BerlinSpec(version);
    spec.leapCount = 1;
    spec.indicators = true;
    const std::string file = BuildTzif(spec);
    TzifData data;
    ASSERT_TRUE(ParseTzif(file, data));
    for (std::size_t length = 0; length < file.size(); ++length) {
      SCOPED_TRACE(length);
      // Copy so that the sanitizers see any read past the end.
      const std::string part = file.substr(0, length);
      EXPECT_FALSE(ParseTzif(part, data));
    }
  }
}

TEST(TzifTest, RefusesInconsistentFiles) {
  struct Row {
    const char* what;
    void (*change)(TzifSpec&);
    void (*patch)(std::string&);
  };
  const Row rows[] = {
      {"transitions out of order", [](TzifSpec& s) { s.transitions = {1729990800, 1711846800}; }, nullptr},
      {"repeated transition", [](TzifSpec& s) { s.transitions = {1711846800, 1711846800}; }, nullptr},
      {"type index beyond the types", [](TzifSpec& s) { s.transitionTypes = {1, 2}; }, nullptr},
      {"no types", [](TzifSpec& s) { s.types.clear(); s.transitions.clear(); s.transitionTypes.clear(); }, nullptr},
      {"no abbreviations", [](TzifSpec& s) { s.abbreviations.clear(); s.types = {{0, false, 0}}; s.transitions.clear(); s.transitionTypes.clear(); }, nullptr},
      {"abbreviation index beyond the characters", [](TzifSpec& s) { s.types[1].abbreviationIndex = 9; }, nullptr},
      {"offset out of range", [](TzifSpec& s) { s.types[0].utcOffset = INT32_MIN; }, nullptr},
      {"footer without its final newline", [](TzifSpec& s) { s.footer = "CET-1\nx"; }, nullptr},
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
    TzifSpec spec = BerlinSpec();
    if (row.change) row.change(spec);
    std::string file = BuildTzif(spec);
    if (row.patch) row.patch(file);
    TzifData data;
    EXPECT_FALSE(ParseTzif(file, data));
  }
  TzifData data;
  EXPECT_FALSE(ParseTzif(std::string(zorvplatform::tz::kMaxTzifBytes + 1, 'T'), data));
}

TEST(TzifTest, ZoneRecordComesFromTheFooterElseTheLastType) {
  zorvplatform::tz::ZoneRule rule;
  ASSERT_TRUE(zorvplatform::tz::ZoneRuleFromTzif(BuildTzif(BerlinSpec()), 2026, rule));
  EXPECT_EQ(rule.bias, -60);
  EXPECT_EQ(rule.daylightBias, -60);
  EXPECT_EQ(rule.daylightDate.wMonth, 3);

  // Version 1 (and an empty footer): the offset of the last type in use.
  for (int version : {1, 2}) {
    TzifSpec spec = BerlinSpec(version);
    spec.transitionTypes = {0, 1};
    spec.footer = "";
    ASSERT_TRUE(zorvplatform::tz::ZoneRuleFromTzif(BuildTzif(spec), 2026, rule));
    EXPECT_EQ(rule.bias, -120);
    EXPECT_EQ(rule.standardDate.wMonth, 0);
  }
  TzifSpec bad = BerlinSpec();
  bad.footer = "CET-1CEST,M3.5.0";
  EXPECT_FALSE(zorvplatform::tz::ZoneRuleFromTzif(BuildTzif(bad), 2026, rule));
}

TEST(TzifTest, ZoneHistoryUsesTransitionsThenTheRule) {
  struct Row {
    std::int64_t t;
    std::int32_t v2;  // with the rule string
    std::int32_t v1;  // version 1: the last offset stays
  };
  const Row rows[] = {
      {1685577600, 3600, 3600},  // 2023-06-01: before the first transition, the first type
      {1711846799, 3600, 3600},  {1711846800, 7200, 7200}, {1729990799, 7200, 7200},
      {1729990800, 3600, 3600},  // the last transition
      {4109878799, 3600, 3600},  // 2100-03-28 00:59:59 UTC, by the rule
      {4109878800, 7200, 3600},  {4118083200, 7200, 3600},
  };
  zorvplatform::tz::ZoneHistory v2, v1;
  ASSERT_TRUE(v2.Load(BuildTzif(BerlinSpec(2))));
  ASSERT_TRUE(v1.Load(BuildTzif(BerlinSpec(1))));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.t);
    EXPECT_EQ(v2.OffsetAt(row.t), row.v2);
    EXPECT_EQ(v1.OffsetAt(row.t), row.v1);
  }
  EXPECT_FALSE(v2.Load(BuildTzif(BerlinSpec(2)).substr(0, 100)));
  EXPECT_EQ(v2.OffsetAt(4118083200), 7200);  // unchanged by the failed load
}

}  // namespace
