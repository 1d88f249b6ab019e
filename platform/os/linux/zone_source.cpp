// Linux: the zone source over the IANA zone database ($TZDIR, else
// /usr/share/zoneinfo) and the zone setting TZ, else /etc/localtime.
//
// The system zone is loaded once, then shared by all threads until TZ, TZDIR
// or the zone file changes. Each thread keeps its own reference to the
// current snapshot and compares a generation number, so the common path
// takes no lock and writes no shared memory.
#include "platform/os/zone_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/os/clock.h"
#include "platform/os/linux/tzif.h"
#include "platform/os/linux/unix_io.h"
#include "platform/os/linux/zone_names.h"

namespace zorvplatform::os {
namespace {

namespace lb = linux_backend;

constexpr char kLocaltimePath[] = "/etc/localtime";
// Zone indexes are small text files; a few megabytes are far more than any holds.
constexpr std::size_t kMaxIndexBytes = 4 * 1024 * 1024;

// The zone database folder: the TZDIR value when it is set and not empty,
// else /usr/share/zoneinfo. No trailing slash (unless the value is "/").
std::string ZoneInfoDir(const char* tzdir) {
  std::string result = (tzdir != nullptr && *tzdir != 0) ? tzdir : "/usr/share/zoneinfo";
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

// What the zone setting says. This is the one reading of TZ and
// /etc/localtime, as the C library reads them: without TZ, /etc/localtime;
// a leading ":" is dropped; an empty value is UTC; a path (leading "/") or a
// name inside the database names a zone file; failing the file, the value
// is read as a rule string. A relative name that is not a plain zone name
// (one with "..", say) names a file for conversions, as for the C library,
// but never a catalogue zone.
struct Setting {
  std::string path;       // the zone file to read; empty when there is none
  std::string name;       // the zone name it gives (links not yet followed); empty when none
  std::string rule;       // the rule string to use when the file gives no zone
  bool plainName = true;  // false for a relative name that is not a plain zone name
};

Setting Interpret(const char* tz, const std::string& dir, bool wantName) {
  Setting s;
  if (tz == nullptr) {
    s.path = kLocaltimePath;
    if (wantName) {
      char target[4096];
      const ssize_t n = ::readlink(kLocaltimePath, target, sizeof target);
      if (n > 0 && static_cast<std::size_t>(n) < sizeof target)
        s.name = lb::ZoneNameFromPath(std::string_view(target, static_cast<std::size_t>(n)), dir);
    }
    return s;
  }
  std::string value = tz;
  if (!value.empty() && value[0] == ':') value.erase(0, 1);
  if (value.empty()) {
    s.name = "UTC";
    return s;
  }
  if (value[0] == '/') {
    s.path = value;
    if (wantName) s.name = lb::ZoneNameFromPath(value, dir);
  } else {
    s.path = dir + "/" + value;
    s.plainName = lb::IsSafeZoneName(value);
    if (s.plainName) s.name = value;
  }
  s.rule = std::move(value);
  return s;
}

int ReadZoneFile(const std::string& path, ZoneData& data) {
  std::string bytes;
  if (const int error = lb::ReadFileStart(path.c_str(), lb::kMaxTzifBytes, false, bytes); error != 0)
    return error;
  return lb::ZoneDataFromTzif(bytes, data) ? 0 : kErrorInvalidArgument;
}

lb::ZoneIndex ReadZoneIndex(const std::string& dir) {
  lb::ZoneIndex index;
  std::string text;
  if (lb::ReadFileStart((dir + "/tzdata.zi").c_str(), kMaxIndexBytes, false, text) == 0) {
    lb::ParseZoneIndex(text, index);
    if (!index.zones.empty()) return index;
  }
  for (const char* table : {"/zone1970.tab", "/zone.tab"}) {
    if (lb::ReadFileStart((dir + table).c_str(), kMaxIndexBytes, false, text) == 0) {
      lb::ParseZoneTable(text, index);
      if (!index.zones.empty()) return index;
    }
  }
  return index;
}

// What tells one version of a zone file from another: device, inode, size,
// modification and status-change times (symbolic links followed).
struct FileIdentity {
  bool exists = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && regular == o.regular && device == o.device && inode == o.inode &&
           size == o.size && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.regular = S_ISREG(st.st_mode);
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.modified = st.st_mtim;
  id.changed = st.st_ctim;
  return id;
}

// ---- the system zone

// Where TZ and TZDIR were last found in the environment (one per thread).
struct ZoneVariablesCache {
  char** array = nullptr;
  std::size_t count = 0;
  const char* last = nullptr;
  std::size_t tzIndex = 0;
  const char* tzEntry = nullptr;
  std::size_t tzdirIndex = 0;
  const char* tzdirEntry = nullptr;
};

// The values of TZ and TZDIR (null when unset); the pointers stay valid
// until the environment changes. While the environment's array, its length,
// its last entry and the entries of the two variables are where `cache`
// found them, they are read from there without a scan: setenv, putenv,
// unsetenv and clearenv each change one of these (applications may replace
// the array but not edit it in place). The values themselves are read
// afresh, so a string given to putenv and edited later is seen too.
void ZoneVariables(ZoneVariablesCache& cache, const char*& tz, const char*& tzdir) {
  char** const env = environ;
  if (env != nullptr && env == cache.array && env[cache.count] == nullptr &&
      (cache.count == 0 || env[cache.count - 1] == cache.last) &&
      (cache.tzEntry == nullptr || env[cache.tzIndex] == cache.tzEntry) &&
      (cache.tzdirEntry == nullptr || env[cache.tzdirIndex] == cache.tzdirEntry)) {
    tz = cache.tzEntry != nullptr ? cache.tzEntry + 3 : nullptr;
    tzdir = cache.tzdirEntry != nullptr ? cache.tzdirEntry + 6 : nullptr;
    return;
  }
  cache = ZoneVariablesCache{};
  cache.array = env;
  for (std::size_t i = 0; env != nullptr && env[i] != nullptr; ++i) {
    const char* e = env[i];
    cache.count = i + 1;
    cache.last = e;
    if (e[0] != 'T' || e[1] != 'Z') continue;
    if (e[2] == '=') {
      if (cache.tzEntry == nullptr) {
        cache.tzEntry = e;
        cache.tzIndex = i;
      }
    } else if (std::strncmp(e + 2, "DIR=", 4) == 0 && cache.tzdirEntry == nullptr) {
      cache.tzdirEntry = e;
      cache.tzdirIndex = i;
    }
  }
  tz = cache.tzEntry != nullptr ? cache.tzEntry + 3 : nullptr;
  tzdir = cache.tzdirEntry != nullptr ? cache.tzdirEntry + 6 : nullptr;
}

struct Snapshot {
  // What the zone was loaded for.
  bool hasTz = false;
  std::string tz;
  bool hasTzdir = false;
  std::string tzdir;
  // The file tried (empty when none is), and its identity then.
  std::string path;
  FileIdentity identity;
  SystemZone zone;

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

std::mutex gMutex;
std::shared_ptr<const Snapshot> gCurrent;   // guarded by gMutex
std::atomic<std::uint64_t> gGeneration{1};  // changes with gCurrent
// The wall-clock second from which the zone file's identity is due to be
// checked again (at most once a second; a clock set back makes it due too).
std::atomic<std::int64_t> gNextCheck{0};

// Called under gMutex.
std::shared_ptr<const Snapshot> Load(const char* tzValue, const char* tzdirValue) {
  auto s = std::make_shared<Snapshot>();
  s->hasTz = tzValue != nullptr;
  s->tz = s->hasTz ? tzValue : "";
  s->hasTzdir = tzdirValue != nullptr;
  s->tzdir = s->hasTzdir ? tzdirValue : "";
  Setting setting = Interpret(tzValue, ZoneInfoDir(tzdirValue), false);
  s->path = std::move(setting.path);
  s->zone.generation = gGeneration.load(std::memory_order_relaxed) + 1;
  if (!s->path.empty()) {
    // The identity is taken before reading: a file replaced in between is
    // read again at the next check.
    s->identity = IdentityOf(s->path);
    if (s->identity.regular && ReadZoneFile(s->path, s->zone.data) == 0) return s;
  }
  s->zone.data = ZoneData{};
  s->zone.data.annualRule = std::move(setting.rule);
  return s;
}

struct ThreadView {
  std::shared_ptr<const Snapshot> snapshot;
  std::uint64_t generation = 0;
  ZoneVariablesCache variables;
  // The TZDIR value that `snapshot` was last found to match: while the
  // environment holds the same string there, it is not compared again.
  bool tzdirChecked = false;
  const char* tzdirSeen = nullptr;
};
thread_local ThreadView tView;

const SystemZone& Refresh(ThreadView& view, const char* tzValue, const char* tzdirValue, std::int64_t now) {
  std::lock_guard<std::mutex> lock(gMutex);
  const std::int64_t next = gNextCheck.load(std::memory_order_relaxed);
  const bool due = now >= next || now < next - 1;
  if (gCurrent == nullptr || !gCurrent->LoadedForTz(tzValue) || !gCurrent->LoadedForTzdir(tzdirValue) ||
      (due && !gCurrent->path.empty() && !(IdentityOf(gCurrent->path) == gCurrent->identity))) {
    gCurrent = Load(tzValue, tzdirValue);
    gGeneration.store(gCurrent->zone.generation, std::memory_order_release);
  }
  if (due) gNextCheck.store(now + 1, std::memory_order_relaxed);
  view.snapshot = gCurrent;
  view.generation = gGeneration.load(std::memory_order_relaxed);
  view.tzdirChecked = true;
  view.tzdirSeen = tzdirValue;
  return view.snapshot->zone;
}

}  // namespace

ZoneList ListZones() {
  const char* tz = std::getenv("TZ");
  const std::string dir = ZoneInfoDir(std::getenv("TZDIR"));
  lb::ZoneIndex index = ReadZoneIndex(dir);
  const Setting setting = Interpret(tz, dir, true);
  ZoneList list;
  if (!setting.name.empty()) list.systemKey = lb::ResolveLink(index, setting.name);
  if (!setting.path.empty() && setting.plainName) {
    ZoneData data;
    if (ReadZoneFile(setting.path, data) == 0) list.systemData = std::move(data);
  }
  list.keys = std::move(index.zones);
  list.dataVersion = std::move(index.version);
  for (const auto& [alias, target] : index.links) list.aliases.emplace(alias, lb::ResolveLink(index, target));
  return list;
}

Result<ZoneData> ReadZone(std::string_view key) {
  if (!lb::IsSafeZoneName(key)) return Status(kErrorInvalidArgument);
  ZoneData data;
  const std::string path = ZoneInfoDir(std::getenv("TZDIR")) + "/" + std::string(key);
  if (const int error = ReadZoneFile(path, data); error != 0) return Status(error);
  return data;
}

const SystemZone& CurrentSystemZone() {
  ThreadView& view = tView;
  const char* tzValue = nullptr;
  const char* tzdirValue = nullptr;
  ZoneVariables(view.variables, tzValue, tzdirValue);
  const std::int64_t now = WallClockSeconds();
  if (view.snapshot != nullptr && view.generation == gGeneration.load(std::memory_order_acquire) &&
      now + 1 == gNextCheck.load(std::memory_order_relaxed) && view.snapshot->LoadedForTz(tzValue) &&
      ((view.tzdirChecked && tzdirValue == view.tzdirSeen) || view.snapshot->LoadedForTzdir(tzdirValue)))
    return view.snapshot->zone;
  return Refresh(view, tzValue, tzdirValue, now);
}

}  // namespace zorvplatform::os
