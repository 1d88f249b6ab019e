// The TZif reader and the POSIX rule-string parser on arbitrary bytes; every
// rule that parses drives the rule engine, whose results must differ from
// the input by exactly one of the record's two biases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/linux/tzif.h"
#include "platform/time/calendar.h"
#include "platform/time/tzrule.h"
#include "platform/time/zone_history.h"

namespace {

using namespace zorvplatform;

std::int64_t Minutes(const SYSTEMTIME& t) {
  std::uint64_t ticks = 0;
  if (!calendar::SystemTimeToTicks(t, ticks)) std::abort();  // results are always valid times
  return static_cast<std::int64_t>(ticks / (60 * calendar::kTicksPerSecond));
}

// Builds the zone rule for a year picked by the seed (1970 to 2169) and converts a fixed day and
// hour of every month both ways; with seed 0 that is year 1970 and inputs 2000-MM-01 00:00.
void Exercise(const tz::PosixTz& posix, std::uint32_t seed) {
  const tz::ZoneRule rule = tz::RuleFromPosix(posix, 1970 + static_cast<int>(seed % 200));
  const TIME_ZONE_INFORMATION zone = tz::ToZoneInformation(rule);
  // UTC is local time plus the bias, so each shift must match one of these sums; a Bias of -60
  // with a DaylightBias of -60 allows only -60 or -120 minutes.
  const std::int64_t standard = std::int64_t{zone.Bias} + zone.StandardBias;
  const std::int64_t daylight = std::int64_t{zone.Bias} + zone.DaylightBias;
  for (int month = 1; month <= 12; ++month) {
    // The day stays in 1 to 28 so it exists in every month.
    const SYSTEMTIME in{static_cast<WORD>(2000 + seed % 64),
                        static_cast<WORD>(month),
                        0,
                        static_cast<WORD>(1 + seed % 28),
                        static_cast<WORD>(seed % 24),
                        0,
                        0,
                        0};
    SYSTEMTIME out{};
    if (tz::UtcToLocal(zone, in, out)) {
      const std::int64_t shift = Minutes(in) - Minutes(out);
      if (shift != standard && shift != daylight) std::abort();
    }
    if (tz::LocalToUtc(zone, in, out)) {
      const std::int64_t shift = Minutes(out) - Minutes(in);
      if (shift != standard && shift != daylight) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The multiply wraps modulo 2^32 and spreads the last byte over the whole range; a last byte of
  // 1 gives seed 2654435761, rule year 2131.
  const std::uint32_t seed = size > 0 ? data[size - 1] * 2654435761u : 0;

  namespace lb = os::linux_backend;
  lb::TzifData tzif;
  if (lb::ParseTzif(bytes, tzif)) {
    // The parser must bounds-check every index it accepts, so later lookups stay inside the
    // tables.
    for (std::uint8_t index : tzif.transitionTypes)
      if (index >= tzif.types.size()) std::abort();
    for (const auto& type : tzif.types)
      if (type.abbreviationIndex >= tzif.abbreviations.size()) std::abort();
    tz::PosixTz posix;
    if (tz::ParsePosixTz(tzif.footer, posix)) Exercise(posix, seed);
    os::ZoneData data;
    tz::ZoneHistory history;
    // These bytes already parsed as TZif, so this conversion has to succeed as well.
    if (!lb::ZoneDataFromTzif(bytes, data)) std::abort();
    if (history.Load(data)) {
      for (std::int64_t t : {std::int64_t{-12000000000}, std::int64_t{0}, std::int64_t{seed} * 97,
                             std::int64_t{253402300799}}) {
        const std::int32_t offset = history.OffsetAt(t);
        if (offset < -200000 || offset > 200000) std::abort();
      }
    }
  }

  // The whole input is also tried as a rule string, whether or not it parsed as TZif.
  tz::PosixTz posix;
  if (tz::ParsePosixTz(bytes, posix)) Exercise(posix, seed);
  return 0;
}
