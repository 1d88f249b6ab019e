// The clock, and the units the library counts time in.
//
// Time is counted in 100 ns ticks since 1601-01-01 00:00:00 UTC on every
// system; these constants are the one definition of that count.
#pragma once

#include <cstdint>

namespace zorvplatform::os {

inline constexpr std::int64_t kNanosecondsPerTick = 100;
inline constexpr std::uint64_t kTicksPerMicrosecond = 10;
inline constexpr std::uint64_t kTicksPerMillisecond = 10'000;
inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kSecondsPerDay = 86'400;
inline constexpr std::uint64_t kTicksPerDay = kSecondsPerDay * kTicksPerSecond;
// 1970-01-01 00:00:00 UTC, the start of the Unix count of seconds.
inline constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;
inline constexpr std::uint64_t kUnixEpochTicks = kUnixEpochSeconds * kTicksPerSecond;
// The largest time stamp, 30827-12-31 23:59:59.999 UTC.
inline constexpr std::uint64_t kMaxTimeStamp = 0x7FFF35F4F06C58F0;

static_assert(kUnixEpochTicks == 116'444'736'000'000'000);
static_assert(kTicksPerDay == 864'000'000'000);

// The current UTC time in ticks (0 if the system clock reads before 1601).
std::uint64_t NowTicks();

// The wall clock in whole seconds since 1970-01-01 UTC: the cheapest clock
// there is, for checks that run at most once a second.
std::int64_t WallClockSeconds();

}  // namespace zorvplatform::os
