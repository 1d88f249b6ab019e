// Windows: the clock, which counts in ticks since 1601 already.
#include "platform/os/clock.h"

#include <windows.h>

namespace zorvplatform::os {

std::uint64_t NowTicks() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

std::int64_t WallClockSeconds() {
  return static_cast<std::int64_t>(NowTicks() / kTicksPerSecond) - kUnixEpochSeconds;
}

}  // namespace zorvplatform::os
