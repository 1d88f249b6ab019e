// The system zone: loaded once, then shared by all threads until TZ, TZDIR or
// the zone file changes. Each thread keeps its own reference to the current
// snapshot and compares a generation number, so the common path takes no
// lock and writes no shared memory.
#include "platform/time/system_zone.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os/os_time.h"
#include "platform/os/os_tz.h"

namespace zorvplatform::tz {
namespace {

struct Snapshot {
  // What the zone was loaded for.
  bool hasTz = false;
  std::string tz;
  bool hasTzdir = false;
  std::string tzdir;
  // The file tried (empty when none is), and its identity then.
  std::string path;
  os::FileIdentity identity;
  ZoneHistory history;

  bool LoadedForTz(const char* tzValue) const {
    if (tzValue == nullptr || !hasTz) return (tzValue != nullptr) == hasTz;
    // Inline, byte by byte: the value is short, and a call costs more. A
    // byte is read only after the one before it matched a non-null byte.
    const char* loaded = tz.c_str();
    for (;; ++tzValue, ++loaded) {
      if (*tzValue != *loaded) return false;
      if (*loaded == '\0') return true;
    }
  }
  bool LoadedForTzdir(const char* tzdirValue) const {
    if (!hasTz) return true;  // TZDIR does not matter for /etc/localtime
    return (tzdirValue != nullptr) == hasTzdir && (!hasTzdir || std::strcmp(tzdir.c_str(), tzdirValue) == 0);
  }
};

std::shared_ptr<const Snapshot> Load(const char* tzValue, const char* tzdirValue) {
  auto s = std::make_shared<Snapshot>();
  s->hasTz = tzValue != nullptr;
  s->tz = s->hasTz ? tzValue : "";
  s->hasTzdir = tzdirValue != nullptr;
  s->tzdir = s->hasTzdir ? tzdirValue : "";
  std::string name = s->tz;
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  if (!s->hasTz) {
    s->path = os::kLocaltimePath;
  } else if (!name.empty()) {
    s->path = name[0] == '/' ? name : os::ZoneInfoDir() + "/" + name;
  }
  if (!s->path.empty()) {
    // The identity is taken before reading: a file replaced in between is
    // read again at the next check.
    s->identity = os::IdentityOf(s->path);
    std::string bytes;
    if (s->identity.regular && os::ReadSmallFile(s->path, kMaxTzifBytes, bytes) && s->history.Load(bytes))
      return s;
  }
  PosixTz rule;
  if (s->hasTz && ParsePosixTz(name, rule))
    s->history.SetRule(rule);
  else
    s->history.SetFixed(0);
  return s;
}

std::mutex gMutex;
std::shared_ptr<const Snapshot> gCurrent;   // guarded by gMutex
std::atomic<std::uint64_t> gGeneration{1};  // changes with gCurrent
// The wall-clock second from which the zone file's identity is due to be
// checked again (at most once a second; a clock set back makes it due too).
std::atomic<std::int64_t> gNextCheck{0};

struct ThreadView {
  std::shared_ptr<const Snapshot> snapshot;
  std::uint64_t generation = 0;
  os::ZoneVariablesCache variables;
  // The TZDIR value that `snapshot` was last found to match: while the
  // environment holds the same string there, it is not compared again.
  bool tzdirChecked = false;
  const char* tzdirSeen = nullptr;
};
thread_local ThreadView tView;

const ZoneHistory& Refresh(ThreadView& view, const char* tzValue, const char* tzdirValue, std::int64_t now) {
  std::lock_guard<std::mutex> lock(gMutex);
  const std::int64_t next = gNextCheck.load(std::memory_order_relaxed);
  const bool due = now >= next || now < next - 1;
  if (gCurrent == nullptr || !gCurrent->LoadedForTz(tzValue) || !gCurrent->LoadedForTzdir(tzdirValue) ||
      (due && !gCurrent->path.empty() && os::IdentityOf(gCurrent->path) != gCurrent->identity)) {
    gCurrent = Load(tzValue, tzdirValue);
    gGeneration.fetch_add(1, std::memory_order_release);
  }
  if (due) gNextCheck.store(now + 1, std::memory_order_relaxed);
  view.snapshot = gCurrent;
  view.generation = gGeneration.load(std::memory_order_relaxed);
  view.tzdirChecked = true;
  view.tzdirSeen = tzdirValue;
  return view.snapshot->history;
}

}  // namespace

const ZoneHistory& SystemZoneHistory() {
  ThreadView& view = tView;
  const char* tzValue = nullptr;
  const char* tzdirValue = nullptr;
  os::ZoneVariables(view.variables, tzValue, tzdirValue);
  const std::int64_t now = os::WallClockSeconds();
  if (view.snapshot != nullptr && view.generation == gGeneration.load(std::memory_order_acquire) &&
      now + 1 == gNextCheck.load(std::memory_order_relaxed) && view.snapshot->LoadedForTz(tzValue) &&
      ((view.tzdirChecked && tzdirValue == view.tzdirSeen) || view.snapshot->LoadedForTzdir(tzdirValue)))
    return view.snapshot->history;
  return Refresh(view, tzValue, tzdirValue, now);
}

}  // namespace zorvplatform::tz
