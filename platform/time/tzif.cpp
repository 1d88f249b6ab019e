// TZif reader.
#include "platform/time/tzif.h"

#include <climits>

namespace zorvplatform::tz {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool Has(std::uint64_t count) const { return count <= Remaining(); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
    return v;
  }
  std::int64_t I64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | U8();
    return static_cast<std::int64_t>(v);
  }
  std::string_view Take(std::size_t count) {
    std::string_view part = bytes_.substr(pos_, count);
    pos_ += count;
    return part;
  }
  void Skip(std::size_t count) { pos_ += count; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

struct Header {
  int version;
  std::uint32_t isUtCount, isStdCount, leapCount, timeCount, typeCount, charCount;
};

bool ReadHeader(Reader& r, Header& h) {
  if (!r.Has(44)) return false;
  const std::string_view magic = r.Take(4);
  if (magic != "TZif") return false;
  const std::uint8_t version = r.U8();
  if (version == 0)
    h.version = 1;
  else if (version >= '2' && version <= '4')
    h.version = version - '0';
  else
    return false;
  r.Skip(15);
  h.isUtCount = r.U32();
  h.isStdCount = r.U32();
  h.leapCount = r.U32();
  h.timeCount = r.U32();
  h.typeCount = r.U32();
  h.charCount = r.U32();
  return h.typeCount != 0 && h.typeCount <= 256 && h.charCount != 0 &&
         (h.isUtCount == 0 || h.isUtCount == h.typeCount) &&
         (h.isStdCount == 0 || h.isStdCount == h.typeCount);
}

std::uint64_t DataLength(const Header& h, std::uint64_t timeSize) {
  return std::uint64_t{h.timeCount} * timeSize + h.timeCount + std::uint64_t{h.typeCount} * 6 + h.charCount +
         std::uint64_t{h.leapCount} * (timeSize + 4) + h.isStdCount + h.isUtCount;
}

// Reads one data block (timeSize 4 or 8) into `out`.
bool ReadData(Reader& r, const Header& h, int timeSize, TzifData& out) {
  if (!r.Has(DataLength(h, static_cast<std::uint64_t>(timeSize)))) return false;
  out.transitions.resize(h.timeCount);
  for (std::uint32_t i = 0; i < h.timeCount; ++i) {
    out.transitions[i] = timeSize == 8 ? r.I64() : static_cast<std::int32_t>(r.U32());
    if (i > 0 && out.transitions[i] <= out.transitions[i - 1]) return false;
  }
  out.transitionTypes.resize(h.timeCount);
  for (std::uint32_t i = 0; i < h.timeCount; ++i) {
    out.transitionTypes[i] = r.U8();
    if (out.transitionTypes[i] >= h.typeCount) return false;
  }
  out.types.resize(h.typeCount);
  for (auto& type : out.types) {
    const std::int32_t offset = static_cast<std::int32_t>(r.U32());
    const std::uint8_t isDst = r.U8();
    const std::uint8_t index = r.U8();
    // Offsets within a day and a half either way; the format forbids INT32_MIN.
    if (offset < -89999 || offset > 93599 || isDst > 1 || index >= h.charCount) return false;
    type = {offset, isDst == 1, index};
  }
  out.abbreviations.assign(r.Take(h.charCount));
  std::int64_t previous = LLONG_MIN;
  for (std::uint32_t i = 0; i < h.leapCount; ++i) {
    const std::int64_t occurrence = timeSize == 8 ? r.I64() : static_cast<std::int32_t>(r.U32());
    r.Skip(4);  // correction
    if (i > 0 && occurrence <= previous) return false;
    previous = occurrence;
  }
  for (std::uint32_t i = 0; i < h.isStdCount + h.isUtCount; ++i)
    if (r.U8() > 1) return false;
  return true;
}

}  // namespace

bool ParseTzif(std::string_view bytes, TzifData& out) {
  if (bytes.size() > kMaxTzifBytes) return false;
  Reader r(bytes);
  Header h;
  if (!ReadHeader(r, h)) return false;
  out = TzifData{};
  out.version = h.version;
  if (!ReadData(r, h, 4, out)) return false;
  if (h.version == 1) return true;  // anything after version 1 data is not read

  Header h2;
  if (!ReadHeader(r, h2) || h2.version != h.version || !ReadData(r, h2, 8, out)) return false;
  // The footer: a newline, the rule string (possibly empty), a newline, and
  // nothing after it.
  if (!r.Has(2) || r.U8() != '\n') return false;
  const std::string_view rest = r.Take(r.Remaining());
  if (rest.empty() || rest.back() != '\n') return false;
  const std::string_view footer = rest.substr(0, rest.size() - 1);
  if (footer.find('\n') != std::string_view::npos || footer.find('\0') != std::string_view::npos)
    return false;
  out.footer.assign(footer);
  return true;
}

}  // namespace zorvplatform::tz

// ---- ZoneHistory

#include <algorithm>

#include "platform/time/calendar.h"

namespace zorvplatform::tz {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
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

bool ZoneHistory::Load(std::string_view tzifBytes) {
  TzifData data;
  if (!ParseTzif(tzifBytes, data)) return false;
  PosixTz rule;
  const bool hasRule = !data.footer.empty();
  if (hasRule && !ParsePosixTz(data.footer, rule)) return false;
  transitions_ = std::move(data.transitions);
  offsets_.clear();
  for (std::uint8_t index : data.transitionTypes) offsets_.push_back(data.types[index].utcOffset);
  initial_ = data.types[0].utcOffset;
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
// About 28 000 years either side of 1970: far beyond what conversions ask for.
constexpr std::int64_t kLimitSeconds = 884541340800;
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
