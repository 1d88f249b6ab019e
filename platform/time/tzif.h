// The TZif file format of the IANA zone database (versions 1 to 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvplatform::tz {

// Files longer than this are not zone files.
constexpr std::size_t kMaxTzifBytes = 256 * 1024;

struct TzifLocalType {
  std::int32_t utcOffset = 0;  // seconds east of UTC
  bool isDst = false;
  std::uint8_t abbreviationIndex = 0;
};

// The contents of a TZif file: the 64-bit data for version 2 and later (the
// 32-bit data of a version 1 file), and the rule string of the footer.
struct TzifData {
  int version = 1;
  std::vector<std::int64_t> transitions;  // Unix seconds, strictly ascending
  std::vector<std::uint8_t> transitionTypes;
  std::vector<TzifLocalType> types;
  std::string abbreviations;
  std::string footer;  // the POSIX TZ string; empty when there is none
};

// Reads a TZif file held in memory. Every count and length is checked
// against the bytes given; false (with `out` unspecified) for a truncated,
// oversized or inconsistent file, never a read outside `bytes`.
bool ParseTzif(std::string_view bytes, TzifData& out);

}  // namespace zorvplatform::tz

#include "platform/time/tzrule.h"

namespace zorvplatform::tz {

// A zone's full history from its TZif file: the explicit transitions, then
// the rule string for every instant after the last of them (with the POSIX
// meaning of the rule, times beyond 24 hours and day-of-year rules
// included). Immutable once loaded, so one object may serve several threads.
class ZoneHistory {
 public:
  // False (leaving the object as it was) for a malformed file or rule string.
  bool Load(std::string_view tzifBytes);
  // A fixed offset in seconds east of UTC, or a rule alone.
  void SetFixed(std::int32_t offsetEast);
  void SetRule(const PosixTz& rule);

  // Seconds east of UTC at a Unix time (instants more than about 28 000
  // years from 1970 are taken as the nearest such instant).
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
