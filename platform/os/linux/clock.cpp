// Linux: the clock.
#include "platform/os/clock.h"

#include <time.h>

namespace zorvplatform::os {

std::uint64_t NowTicks() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Unix seconds are shifted by kUnixEpochSeconds to count from 1601, then scaled to ticks;
  // nanoseconds become ticks by integer division, so 250 ns adds 2.
  const std::int64_t ticks = (static_cast<std::int64_t>(ts.tv_sec) + kUnixEpochSeconds) *
                                 static_cast<std::int64_t>(kTicksPerSecond) +
                             ts.tv_nsec / 100;
  // A clock before 1601 gives a negative sum, returned as 0.
  return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

std::int64_t WallClockSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

}  // namespace zorvplatform::os
