// Local time with the system zone, from the zone's offsets at given instants.
#include "platform/time/local_time.h"

#include "platform/time/calendar.h"
#include "platform/time/system_zone.h"

namespace zorvplatform {
namespace {

using calendar::kTicksPerSecond;
using calendar::kUnixEpochTicks;

// Unix seconds of a tick count, rounded down.
std::int64_t UnixSeconds(std::uint64_t ticks) {
  const std::int64_t delta = static_cast<std::int64_t>(ticks - kUnixEpochTicks);
  const std::int64_t q = delta / static_cast<std::int64_t>(kTicksPerSecond);
  return (delta % static_cast<std::int64_t>(kTicksPerSecond) < 0) ? q - 1 : q;
}

// The valid fields `st` (`ticks`) moved by `seconds`; false below zero or
// beyond the calendar. A move within the same day changes the clock fields
// only, which spares the calendar.
bool Shifted(const SYSTEMTIME& st, std::uint64_t ticks, std::int64_t seconds, SYSTEMTIME& out) {
  const std::int64_t second = st.wHour * 3600 + st.wMinute * 60 + st.wSecond + seconds;
  if (second >= 0 && second < 86400) {
    const auto s = static_cast<std::uint32_t>(second);
    out = st;
    out.wHour = static_cast<WORD>(s / 3600);
    out.wMinute = static_cast<WORD>(s / 60 % 60);
    out.wSecond = static_cast<WORD>(s % 60);
    out.wDayOfWeek = static_cast<WORD>((ticks / calendar::kTicksPerDay + 1) % 7);
    return true;
  }
  const std::int64_t shifted =
      static_cast<std::int64_t>(ticks) + seconds * static_cast<std::int64_t>(kTicksPerSecond);
  if (shifted < 0) return false;
  return calendar::TicksToSystemTime(static_cast<std::uint64_t>(shifted), out);
}

}  // namespace

bool UtcToSystemLocal(const SYSTEMTIME& utc, SYSTEMTIME& local) {
  std::uint64_t ticks = 0;
  if (!calendar::SystemTimeToTicks(utc, ticks)) return false;
  return Shifted(utc, ticks, tz::SystemZoneHistory().OffsetAt(UnixSeconds(ticks)), local);
}

bool SystemLocalToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc) {
  std::uint64_t ticks = 0;
  if (!calendar::SystemTimeToTicks(local, ticks)) return false;
  const std::int64_t wall = UnixSeconds(ticks);  // the wall clock read as UTC
  // The offset a day earlier is the one in force before any change near the
  // wall time; if it still holds at wall - offset, that is the first (or
  // only) reading. Otherwise the offset after the change holds, unless the
  // wall time lies in a gap, which is read with the earlier offset.
  const tz::ZoneHistory& zone = tz::SystemZoneHistory();
  const std::int64_t before = zone.OffsetAt(wall - 86400);
  const std::int64_t at = zone.OffsetAt(wall - before);
  if (at == before) return Shifted(local, ticks, -before, utc);
  const std::int64_t after = zone.OffsetAt(wall - at);
  return Shifted(local, ticks, after == at ? -at : -before, utc);
}

}  // namespace zorvplatform
