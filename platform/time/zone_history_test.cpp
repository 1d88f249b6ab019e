// A zone's history and record from its data.
#include "platform/time/zone_history.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/time/timezone_catalog.h"
#include "tests/support/tzif_builder.h"

namespace {

using tziftesting::BerlinParts;
using tziftesting::TzifParts;
using tziftesting::ZoneDataOf;

TEST(ZoneRecordTest, ComesFromTheRuleElseTheLastOffset) {
  zorvplatform::tz::ZoneRule rule;
  ASSERT_TRUE(zorvplatform::tz::ZoneRuleFromData(ZoneDataOf(BerlinParts()), 2026, rule));
  EXPECT_EQ(rule.bias, -60);
  EXPECT_EQ(rule.daylightBias, -60);
  EXPECT_EQ(rule.daylightDate.wMonth, 3);

  // No rule (a version 1 file, an empty footer): the offset of the last change.
  for (int version : {1, 2}) {
    TzifParts parts = BerlinParts(version);
    parts.transitionTypes = {0, 1};
    parts.footer = "";
    ASSERT_TRUE(zorvplatform::tz::ZoneRuleFromData(ZoneDataOf(parts), 2026, rule));
    EXPECT_EQ(rule.bias, -120);
    EXPECT_EQ(rule.standardDate.wMonth, 0);
  }
  TzifParts bad = BerlinParts();
  bad.footer = "CET-1CEST,M3.5.0";
  EXPECT_FALSE(zorvplatform::tz::ZoneRuleFromData(ZoneDataOf(bad), 2026, rule));
}

TEST(ZoneHistoryTest, UsesTransitionsThenTheRule) {
  struct Row {
    std::int64_t t;
    std::int32_t v2;  // with the rule string
    std::int32_t v1;  // without the rule: the last offset stays
  };
  const Row rows[] = {
      {1685577600, 3600, 3600},  // 2023-06-01: before the first transition, the first type
      {1711846799, 3600, 3600}, {1711846800, 7200, 7200},
      {1729990799, 7200, 7200}, {1729990800, 3600, 3600},  // the last transition
      {4109878799, 3600, 3600},                            // 2100-03-28 00:59:59 UTC, by the rule
      {4109878800, 7200, 3600}, {4118083200, 7200, 3600},
  };
  zorvplatform::tz::ZoneHistory v2, v1;
  ASSERT_TRUE(v2.Load(ZoneDataOf(BerlinParts(2))));
  ASSERT_TRUE(v1.Load(ZoneDataOf(BerlinParts(1))));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.t);
    EXPECT_EQ(v2.OffsetAt(row.t), row.v2);
    EXPECT_EQ(v1.OffsetAt(row.t), row.v1);
  }
  // Data that is no zone leaves the history as it was.
  for (void (*spoil)(zorvplatform::os::ZoneData&) : {
           +[](zorvplatform::os::ZoneData& d) { d.annualRule = "CET-1CEST,M3.5.0"; },
           +[](zorvplatform::os::ZoneData& d) { std::swap(d.changeTimes[0], d.changeTimes[1]); },
           +[](zorvplatform::os::ZoneData& d) { d.changeOffsets.pop_back(); },
           +[](zorvplatform::os::ZoneData& d) { d.changeOffsets[0] = 200000; },
       }) {
    zorvplatform::os::ZoneData data = ZoneDataOf(BerlinParts(2));
    spoil(data);
    EXPECT_FALSE(v2.Load(data));
    EXPECT_EQ(v2.OffsetAt(4118083200), 7200);
  }
}

// Transitions far apart, in clusters seconds apart, and on and around the
// 2^22-second steps from 2^34 seconds before the last one: every instant
// next to each transition gets the offset a linear search gives.
TEST(ZoneHistoryTest, FindsEveryTransition) {
  TzifParts parts = BerlinParts();
  parts.types = {{3600, false, 0}, {7200, true, 4}, {0, false, 0}};
  parts.footer = "";  // the last offset stays
  const std::int64_t last = 1900000000, step = std::int64_t{1} << 22,
                     indexed = last - (std::int64_t{1} << 34);
  parts.transitions = {-(std::int64_t{1} << 59), indexed - 20000000000, indexed - 1, indexed, indexed + 1};
  for (std::int64_t t = indexed + step - 1; t < last - 2 * step; t += 37 * step + 12345) {
    for (std::int64_t d :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{3600}, step - (t - indexed) % step})
      if (parts.transitions.back() < t + d) parts.transitions.push_back(t + d);
  }
  parts.transitions.push_back(last - step);
  parts.transitions.push_back(last);
  parts.transitionTypes.clear();
  for (std::size_t i = 0; i < parts.transitions.size(); ++i)
    parts.transitionTypes.push_back(static_cast<std::uint8_t>((i * 7 + i / 3) % 3));
  zorvplatform::tz::ZoneHistory history;
  ASSERT_TRUE(history.Load(ZoneDataOf(parts)));
  const auto expected = [&](std::int64_t t) {
    std::int32_t offset = parts.types[0].utcOffset;
    for (std::size_t i = 0; i < parts.transitions.size() && parts.transitions[i] <= t; ++i)
      offset = parts.types[parts.transitionTypes[i]].utcOffset;
    return offset;
  };
  int differences = 0;
  for (std::int64_t transition : parts.transitions)
    for (std::int64_t t : {transition - 1, transition, transition + 1})
      if (history.OffsetAt(t) != expected(t) && ++differences <= 3)
        ADD_FAILURE() << "at " << t << ": " << history.OffsetAt(t) << " instead of " << expected(t);
}

}  // namespace
