// CTimeZone: the catalogue of the zone database and explicit-zone conversion.
#include "libplatform/time.h"
#include "libplatform/timezone.h"

#include <map>
#include <string>

#include "platform/os/os_tz.h"
#include "platform/time/local_time.h"
#include "platform/time/timezone_catalog.h"
#include "platform/time/tzif.h"
#include "platform/time/tzrule.h"

using namespace zorvplatform;

namespace {

struct ZoneEntry {
  tz::ZoneRule rule;
  CString display;
};

// Zone indexes are small text files; a megabyte is far more than any holds.
constexpr std::size_t kMaxIndexBytes = 4 * 1024 * 1024;

tz::ZoneList ReadZoneList(const std::string& dir) {
  tz::ZoneList list;
  std::string text;
  if (os::ReadSmallFile(dir + "/tzdata.zi", kMaxIndexBytes, text)) {
    tz::ParseZoneIndex(text, list);
    if (!list.zones.empty()) return list;
  }
  for (const char* table : {"/zone1970.tab", "/zone.tab"}) {
    if (os::ReadSmallFile(dir + table, kMaxIndexBytes, text)) {
      tz::ParseZoneTable(text, list);
      if (!list.zones.empty()) return list;
    }
  }
  return list;
}

// What names the system zone: a zone name (links not yet followed) and, for
// a zone file reached by a path, its bytes.
struct SystemZone {
  std::string name;
  std::string bytes;
};

SystemZone FindSystemZone(const std::string& dir) {
  SystemZone zone;
  const os::SystemZoneSetting setting = os::ReadSystemZoneSetting();
  std::string path;
  if (setting.hasTz) {
    std::string value = setting.tz;
    if (!value.empty() && value[0] == ':') value.erase(0, 1);
    if (value.empty()) {
      zone.name = "UTC";
    } else if (value[0] == '/') {
      zone.name = tz::ZoneNameFromPath(value, dir);
      path = value;
    } else if (tz::IsSafeZoneName(value)) {
      zone.name = value;
      path = dir + "/" + value;
    }
  } else {
    if (setting.localtimeIsLink) zone.name = tz::ZoneNameFromPath(setting.localtimeTarget, dir);
    path = os::kLocaltimePath;
  }
  if (!path.empty() && !os::ReadSmallFile(path, tz::kMaxTzifBytes, zone.bytes)) zone.bytes.clear();
  return zone;
}

}  // namespace

struct CTimeZone::Impl {
  std::map<CString, ZoneEntry> catalogue;
  CString current;

  void Load() {
    const std::string dir = os::ZoneInfoDir();
    const tz::ZoneList list = ReadZoneList(dir);
    const SystemZone system = FindSystemZone(dir);
    const std::string systemName = tz::ResolveLink(list, system.name);
    const int year = CTimeStamp(true).GetSystemTime().wYear;
    std::string bytes;
    CString sameBytes;  // the first zone whose file equals the system zone's
    for (const std::string& name : list.zones) {
      if (!os::ReadSmallFile(dir + "/" + name, tz::kMaxTzifBytes, bytes)) continue;
      ZoneEntry entry;
      if (!tz::ZoneRuleFromTzif(bytes, year, entry.rule)) continue;
      entry.display = tz::DisplayNameOf(entry.rule, name);
      CString key = NameFromUtf8(name);
      if (sameBytes.IsEmpty() && !system.bytes.empty() && bytes == system.bytes) sameBytes = key;
      if (current.IsEmpty() && !systemName.empty() && name == systemName) current = key;
      catalogue.insert_or_assign(std::move(key), std::move(entry));
    }
    if (current.IsEmpty()) current = sameBytes;
  }

  const ZoneEntry* Find(const WCHAR* key) const {
    auto it = catalogue.find(CString(key));
    return it == catalogue.end() ? nullptr : &it->second;
  }
};

CTimeZone::CTimeZone() : impl_(new Impl) {
  try {
    impl_->Load();
  } catch (...) {
    delete impl_;
    throw;
  }
}

CTimeZone::CTimeZone(const CTimeZone& other) : impl_(new Impl(*other.impl_)) {}

CTimeZone& CTimeZone::operator=(const CTimeZone& other) {
  if (this != &other) {
    Impl* copy = new Impl(*other.impl_);
    delete impl_;
    impl_ = copy;
  }
  return *this;
}

CTimeZone::~CTimeZone() { delete impl_; }

bool CTimeZone::GetTimeZones(std::vector<CString>& names, CString& current) const {
  if (names.capacity() < impl_->catalogue.size()) names.reserve(impl_->catalogue.size());
  for (const auto& [key, entry] : impl_->catalogue) names.push_back(key);
  current = impl_->current;
  return !names.empty();
}

bool CTimeZone::GetTimeZoneDisplayName(const WCHAR* key, CString& display) const {
  display.Empty();
  if (const ZoneEntry* entry = impl_->Find(key)) display = entry->display;
  return !display.IsEmpty();
}

bool CTimeZone::GetTimeZoneName(const WCHAR* display, CString& key) const {
  key.Empty();
  for (const auto& [name, entry] : impl_->catalogue) {
    if (entry.display.CompareNoCase(display != nullptr ? display : _T("")) == 0) {
      key = name;
      break;
    }
  }
  return !key.IsEmpty();
}

bool CTimeZone::GetTimeZoneInfo(const WCHAR* key, TIME_ZONE_INFORMATION& info) const {
  info = tz::ToZoneInformation(tz::ZoneRule{});
  const ZoneEntry* entry = impl_->Find(key);
  if (entry == nullptr) return false;
  info = tz::ToZoneInformation(entry->rule);
  return true;
}

bool CTimeZone::GetTimeZoneSupportsDST(const WCHAR* key, bool& supportsDst) const {
  const ZoneEntry* entry = impl_->Find(key);
  if (entry == nullptr) return false;
  supportsDst = entry->rule.standardDate.wMonth != 0;
  return true;
}

bool CTimeZone::ConvertLocalTimeToUTC(SYSTEMTIME& time, const WCHAR* key, bool useDst) const {
  TIME_ZONE_INFORMATION info;
  if (!GetTimeZoneInfo(key, info)) return false;
  if (!useDst) info.DaylightBias = 0;
  SYSTEMTIME result;
  if (!tz::LocalToUtc(info, time, result)) return false;
  time = result;
  return true;
}

bool CTimeZone::ConvertUTCTimeToLocal(SYSTEMTIME& time, const WCHAR* key, bool useDst) const {
  TIME_ZONE_INFORMATION info;
  if (!GetTimeZoneInfo(key, info)) return false;
  if (!useDst) info.DaylightBias = 0;
  SYSTEMTIME result;
  if (!tz::UtcToLocal(info, time, result)) return false;
  time = result;
  return true;
}

int CTimeZone::SystemTimeToTzSpecificLocalTime(TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                               SYSTEMTIME* local) {
  if (utc == nullptr || local == nullptr) return 0;
  if (zone == nullptr) return UtcToSystemLocal(*utc, *local) ? 1 : 0;
  return tz::UtcToLocal(*zone, *utc, *local) ? 1 : 0;
}

int CTimeZone::TzSpecificLocalTimeToSystemTime(TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                               SYSTEMTIME* utc) {
  if (utc == nullptr || local == nullptr) return 0;
  if (zone == nullptr) return SystemLocalToUtc(*local, *utc) ? 1 : 0;
  return tz::LocalToUtc(*zone, *local, *utc) ? 1 : 0;
}
