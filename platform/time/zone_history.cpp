// A zone's full history: explicit changes, then the annual rule.
#include "platform/time/zone_history.h"

#include <algorithm>
#include <climits>

#include "platform/time/calendar.h"

namespace zorvplatform::tz {
namespace {

using calendar::kSecondsPerDay;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = calendar::kUnixEpochSeconds / kSecondsPerDay;

std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Unix day of a rule date in `year`.
std::int64_t RuleDay(const PosixDate& date, int year) {
  switch (date.kind) {
    case PosixDate::kJulian:
      return calendar::DaysSince1601(year, 1, 1) - kDays1601To1970 + date.day - 1 +
             (calendar::IsLeapYear(year) && date.day >= 60 ? 1 : 0);
    case PosixDate::kZeroBased:
      return calendar::DaysSince1601(year, 1, 1) - kDays1601To1970 + date.day;
    case PosixDate::kMonthWeek:
      break;
  }
  int day = 1 + (date.weekday - calendar::DayOfWeek(year, date.month, 1) + 7) % 7 + 7 * (date.week - 1);
  if (day > calendar::DaysInMonth(year, date.month)) day -= 7;
  return calendar::DaysSince1601(year, date.month, day) - kDays1601To1970;
}

// The civil year of a Unix day.
int YearOfUnixDay(std::int64_t day) {
  // 400-year cycles keep the estimate exact enough to correct by one.
  const std::int64_t z = day + 719468;
  const std::int64_t era = FloorDivide(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  return static_cast<int>(yoe + era * 400 + (mp >= 10 ? 1 : 0));
}

}  // namespace

bool ZoneHistory::Load(const os::ZoneData& data) {
  // Offsets within a day and a half either way, changes in order.
  constexpr std::int32_t kMaxOffset = 129'600;
  const auto bad = [](std::int32_t offset) { return offset < -kMaxOffset || offset > kMaxOffset; };
  if (data.changeOffsets.size() != data.changeTimes.size() || bad(data.initialOffset)) return false;
  for (std::size_t i = 0; i < data.changeTimes.size(); ++i)
    if (bad(data.changeOffsets[i]) || (i > 0 && data.changeTimes[i] <= data.changeTimes[i - 1])) return false;
  PosixTz rule;
  const bool hasRule = !data.annualRule.empty();
  if (hasRule && !ParsePosixTz(data.annualRule, rule)) return false;
  transitions_ = data.changeTimes;
  offsets_ = data.changeOffsets;
  initial_ = data.initialOffset;
  hasRule_ = hasRule;
  rule_ = rule;
  BuildRuleCycle();
  return true;
}

void ZoneHistory::SetFixed(std::int32_t offsetEast) {
  transitions_.clear();
  offsets_.clear();
  initial_ = offsetEast;
  hasRule_ = false;
  BuildRuleCycle();
}

void ZoneHistory::SetRule(const PosixTz& rule) {
  SetFixed(-rule.stdOffset);
  hasRule_ = true;
  rule_ = rule;
  BuildRuleCycle();
}

namespace {

constexpr int kCycleYears = 400;
// Instants are taken within 2^40 seconds (about 34 800 years) of 1970,
// beyond the last valid time stamp (30827-12-31) and a day either side of
// it: the rule holds through every time that converts. Within these bounds
// moving an instant by whole cycles cannot overflow.
constexpr std::int64_t kLimitSeconds = std::int64_t{1} << 40;
static_assert(kLimitSeconds > static_cast<std::int64_t>(calendar::kMaxTimeStamp / calendar::kTicksPerSecond) -
                                  calendar::kUnixEpochSeconds + 2 * kSecondsPerDay);
constexpr std::int64_t kCycleSeconds = 146097 * kSecondsPerDay;

// 2^22 seconds, about 48 days: shorter than the time between most changes.
constexpr int kBucketShift = 22;
// The explicit transitions are indexed over their last 2^34 seconds (about
// 540 years); earlier instants are searched for.
constexpr std::int64_t kIndexedSpan = std::int64_t{1} << 34;

}  // namespace

void ZoneHistory::BucketIndex::Build(const std::vector<std::int64_t>& times, std::int64_t from,
                                     std::int64_t to) {
  start = from;
  first.clear();
  if (to < from) return;
  const std::int64_t count = ((to - from) >> kBucketShift) + 1;
  first.reserve(static_cast<std::size_t>(count));
  auto it = times.begin();
  for (std::int64_t b = 0; b < count; ++b) {
    const std::int64_t bucketStart = from + (b << kBucketShift);
    while (it != times.end() && *it <= bucketStart) ++it;
    first.push_back(static_cast<std::uint32_t>(it - times.begin()));
  }
}

std::size_t ZoneHistory::BucketIndex::CountUpTo(const std::vector<std::int64_t>& times,
                                                std::int64_t t) const {
  // Unsigned: an instant before `start` gives a bucket beyond the last.
  const std::uint64_t bucket =
      (static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(start)) >> kBucketShift;
  if (bucket >= first.size())
    return static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  std::size_t i = first[bucket];
  while (i < times.size() && times[i] <= t) ++i;
  return i;
}

void ZoneHistory::BuildRuleCycle() {
  transitionIndex_.first.clear();
  if (!transitions_.empty())
    transitionIndex_.Build(transitions_,
                           transitions_.back() < LLONG_MIN + kIndexedSpan
                               ? transitions_.front()
                               : std::max(transitions_.front(), transitions_.back() - kIndexedSpan),
                           transitions_.back());
  cycleTimes_.clear();
  cycleOffsets_.clear();
  cycleIndex_.first.clear();
  if (!hasRule_ || !rule_.hasDst) return;
  // The cycle starts with the year of the last explicit transition; two
  // years before it and one after cover rules whose transitions cross a
  // year's end (by at most 167 hours and an offset).
  // Any start serves, as the rule repeats with the cycle: keep the years
  // where the calendar functions hold.
  const int firstYear =
      transitions_.empty()
          ? 1970
          : std::clamp(YearOfUnixDay(std::clamp(transitions_.back(), -kLimitSeconds, kLimitSeconds) /
                                     kSecondsPerDay),
                       1601, 29000);
  cycleStart_ = (calendar::DaysSince1601(firstYear, 1, 1) - kDays1601To1970) * kSecondsPerDay;
  std::vector<std::pair<std::int64_t, std::int32_t>> changes;
  for (int year = firstYear - 2; year <= firstYear + kCycleYears; ++year) {
    // UTC = local + offset; daylight time begins in standard time and ends
    // in daylight time.
    changes.emplace_back(RuleDay(rule_.start, year) * kSecondsPerDay + rule_.start.time + rule_.stdOffset,
                         -rule_.dstOffset);
    changes.emplace_back(RuleDay(rule_.end, year) * kSecondsPerDay + rule_.end.time + rule_.dstOffset,
                         -rule_.stdOffset);
  }
  // At equal times the later change wins (daylight time all year: one year's
  // end is the next one's start).
  std::stable_sort(changes.begin(), changes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [when, offset] : changes) {
    cycleTimes_.push_back(when);
    cycleOffsets_.push_back(offset);
  }
  cycleIndex_.Build(cycleTimes_, cycleStart_, cycleStart_ + kCycleSeconds - 1);
}

std::int32_t ZoneHistory::OffsetAt(std::int64_t unixSeconds) const {
  if (!transitions_.empty() && unixSeconds < transitions_.back()) {
    const std::size_t count = transitionIndex_.CountUpTo(transitions_, unixSeconds);
    return count == 0 ? initial_ : offsets_[count - 1];
  }
  if (!hasRule_) return transitions_.empty() ? initial_ : offsets_.back();
  if (cycleTimes_.empty()) return -rule_.stdOffset;
  const std::int64_t clamped = std::clamp(unixSeconds, -kLimitSeconds, kLimitSeconds);
  const std::int64_t t = clamped - FloorDivide(clamped - cycleStart_, kCycleSeconds) * kCycleSeconds;
  const std::size_t count = cycleIndex_.CountUpTo(cycleTimes_, t);
  // The years before the cycle are in the table, so `count` is not zero.
  if (count == 0) return -rule_.stdOffset;
  return cycleOffsets_[count - 1];
}

}  // namespace zorvplatform::tz
