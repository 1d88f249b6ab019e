// A zone's full history, as the system zone's conversions use it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/zone_source.h"
#include "platform/time/tzrule.h"

namespace zorvplatform::tz {

// A zone's full history from its data: the explicit changes, then the
// annual rule for every instant after the last of them (with the POSIX
// meaning of the rule, times beyond 24 hours and day-of-year rules
// included). Immutable once loaded, so one object may serve several threads.
class ZoneHistory {
 public:
  // False (leaving the object as it was) for data whose rule string does
  // not parse or whose changes are not in order.
  bool Load(const os::ZoneData& data);
  // A fixed offset in seconds east of UTC, or a rule alone.
  void SetFixed(std::int32_t offsetEast);
  void SetRule(const PosixTz& rule);

  // Seconds east of UTC at a Unix time. The rule holds through the last
  // valid time stamp (30827-12-31) and beyond; instants more than 2^40
  // seconds (about 34 800 years) from 1970 are taken as the nearest such
  // instant.
  std::int32_t OffsetAt(std::int64_t unixSeconds) const;

 private:
  // Where to start looking for a time among sorted `times`: the instants
  // from `start` on fall into buckets of 2^kBucketShift seconds, and
  // `first[b]` counts the times at or before the start of bucket b. A
  // bucket holds one transition at most in most zones, so a lookup inside
  // the buckets is a load and a compare or two.
  struct BucketIndex {
    std::int64_t start = 0;
    std::vector<std::uint32_t> first;
    void Build(const std::vector<std::int64_t>& times, std::int64_t from, std::int64_t to);
    // The number of `times` at or before t.
    std::size_t CountUpTo(const std::vector<std::int64_t>& times, std::int64_t t) const;
  };

  void BuildRuleCycle();

  std::vector<std::int64_t> transitions_;
  std::vector<std::int32_t> offsets_;  // in force from each transition on
  std::int32_t initial_ = 0;           // before the first transition
  bool hasRule_ = false;
  PosixTz rule_;
  // The rule's transitions over one 400-year cycle of the calendar (after
  // which dates and weekdays repeat), from cycleStart_ on; later instants
  // are moved back into it by whole cycles.
  std::int64_t cycleStart_ = 0;
  std::vector<std::int64_t> cycleTimes_;
  std::vector<std::int32_t> cycleOffsets_;
  BucketIndex transitionIndex_;
  BucketIndex cycleIndex_;
};

}  // namespace zorvplatform::tz
