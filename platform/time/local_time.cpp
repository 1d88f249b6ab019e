// Local time with the system zone, from the zone's offsets at given instants.
#include "platform/time/local_time.h"

#include "platform/time/calendar.h"
#include "platform/time/system_zone.h"

namespace zorvplatform {
namespace {

using calendar::kSecondsPerDay;
using calendar::kTicksPerSecond;
using calendar::kUnixEpochSeconds;

// Unix seconds of a day since 1601 and a second of that day.
std::int64_t UnixSeconds(std::uint32_t day, std::uint32_t second) {
  return std::int64_t{day} * kSecondsPerDay + second - kUnixEpochSeconds;
}

// The valid fields `st` (on `day` at `second`) moved by `seconds`; false
// below zero or beyond the calendar. A move within the same day changes the
// clock fields only, which spares the calendar.
bool Shifted(const SYSTEMTIME& st, std::uint32_t day, std::uint32_t second, std::int64_t seconds,
             SYSTEMTIME& out) {
  const std::int64_t moved = std::int64_t{second} + seconds;
  if (moved >= 0 && moved < kSecondsPerDay) {
    const auto s = static_cast<std::uint32_t>(moved);
    out = st;
    out.wHour = static_cast<WORD>(s / 3600);
    out.wMinute = static_cast<WORD>(s / 60 % 60);
    out.wSecond = static_cast<WORD>(s % 60);
    out.wDayOfWeek = static_cast<WORD>((day + 1) % 7);
    return true;
  }
  const std::int64_t shifted =
      (std::int64_t{day} * kSecondsPerDay + moved) * static_cast<std::int64_t>(kTicksPerSecond) +
      st.wMilliseconds * static_cast<std::int64_t>(calendar::kTicksPerMillisecond);
  if (shifted < 0) return false;
  return calendar::TicksToSystemTime(static_cast<std::uint64_t>(shifted), out);
}

}  // namespace

bool UtcToSystemLocal(const SYSTEMTIME& utc, SYSTEMTIME& local) {
  std::uint32_t day = 0, second = 0;
  if (!calendar::SystemTimeToDaySecond(utc, day, second)) return false;
  return Shifted(utc, day, second, tz::SystemZoneHistory().OffsetAt(UnixSeconds(day, second)), local);
}

bool SystemLocalToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc) {
  std::uint32_t day = 0, second = 0;
  if (!calendar::SystemTimeToDaySecond(local, day, second)) return false;
  const std::int64_t wall = UnixSeconds(day, second);  // the wall clock read as UTC
  // The offset a day earlier is the one in force before any change near the
  // wall time. Read with it, the wall time either falls before the change
  // (the only reading, or the first of a repeated hour) or after it; then
  // the offset after the change holds, which also reads a wall time inside
  // a skipped hour with the offset after the change.
  const tz::ZoneHistory& zone = tz::SystemZoneHistory();
  const std::int64_t before = zone.OffsetAt(wall - kSecondsPerDay);
  return Shifted(local, day, second, -zone.OffsetAt(wall - before), utc);
}

}  // namespace zorvplatform
