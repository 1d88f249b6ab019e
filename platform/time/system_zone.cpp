// The system zone: its history is built once for each generation of the
// zone source's system zone and shared by all threads. Each thread keeps a
// pointer to the history it last used and the generation it was built for,
// so the common path takes no lock and writes no shared memory.
#include "platform/time/system_zone.h"

#include <memory>
#include <mutex>

namespace zorvplatform::tz {
namespace {

struct Built {
  std::uint64_t generation = 0;
  ZoneHistory history;
};

std::mutex gMutex;
std::shared_ptr<const Built> gBuilt;  // the newest, guarded by gMutex

// Plain values, so that reading them needs no per-thread set-up; `tOwner`
// keeps what `tLast.built` points at alive.
struct Last {
  const Built* built = nullptr;
  std::uint64_t generation = 0;  // the zone source's generations start at 1
};
thread_local Last tLast;
thread_local std::shared_ptr<const Built> tOwner;

const ZoneHistory& Rebuild(const os::SystemZone& zone) {
  std::shared_ptr<const Built> built;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gBuilt != nullptr && gBuilt->generation == zone.generation) built = gBuilt;
  }
  if (built == nullptr) {
    auto fresh = std::make_shared<Built>();
    fresh->generation = zone.generation;
    if (!fresh->history.Load(zone.data)) fresh->history.SetFixed(0);
    built = fresh;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gBuilt == nullptr || gBuilt->generation < zone.generation) gBuilt = built;
  }
  tOwner = built;
  tLast = Last{built.get(), built->generation};
  return built->history;
}

}  // namespace

const ZoneHistory& SystemZoneHistory() {
  const os::SystemZone& zone = os::CurrentSystemZone();
  const Last last = tLast;
  if (last.generation == zone.generation) return last.built->history;
  return Rebuild(zone);
}

}  // namespace zorvplatform::tz
