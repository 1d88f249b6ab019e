// CTimeZone: the catalogue of the zone database and explicit-zone conversion.
#include "libplatform/timezone.h"

#include <map>
#include <string>

#include "libplatform/time.h"
#include "platform/os/zone_source.h"
#include "platform/time/local_time.h"
#include "platform/time/timezone_catalog.h"
#include "platform/time/tzrule.h"
#include "platform/time/windows_zones.h"
#include "platform/time/zone_display_names.h"

using namespace zorvplatform;

namespace {

struct ZoneEntry {
  tz::ZoneRule rule;
  CString display;
  CString ianaKey;     // empty when the zone has none
  CString windowsKey;  // the same
};

}  // namespace

struct CTimeZone::Impl {
  std::map<CString, ZoneEntry> catalogue;
  CString current;
  // Other names of the catalogue's zones (IANA link names, and keys in the
  // other form) -> the catalogue's key.
  std::map<CString, CString> otherKeys;
  CString dataVersion;

  // The current zone is the entry the zone setting names, else the first
  // entry with the data the setting points at.
  void Load() {
    const os::ZoneList list = os::ListZones();
    const int year = CTimeStamp(true).GetSystemTime().wYear;
    // The link names of each zone, for a zone that CLDR knows by another name.
    std::multimap<std::string, std::string> linksTo;
    for (const auto& [link, target] : list.aliases) linksTo.emplace(target, link);
    CString sameData;
    for (const std::string& name : list.keys) {
      const os::Result<os::ZoneData> data = os::ReadZone(name);
      if (!data) continue;
      ZoneEntry entry;
      if (!tz::ZoneRuleFromData(*data, year, entry.rule)) continue;
      entry.display = data->displayName.empty() ? tz::DisplayNameOf(entry.rule, DisplayText(name, linksTo))
                                                : NameFromUtf8(data->displayName);
      CString key = NameFromUtf8(name);
      if (sameData.IsEmpty() && list.systemData && *data == *list.systemData) sameData = key;
      if (current.IsEmpty() && !list.systemKey.empty() && name == list.systemKey) current = key;
      catalogue.insert_or_assign(std::move(key), std::move(entry));
    }
    if (current.IsEmpty()) current = sameData;
    dataVersion = NameFromUtf8(list.dataVersion);
    PairKeys(list);
    AddLinks(list);
  }

  // What follows the offset in a display name: CLDR's name of the zone (or
  // of a link to it, for a zone CLDR knows by an older name), else the key.
  static std::string_view DisplayText(const std::string& key,
                                      const std::multimap<std::string, std::string>& linksTo) {
    if (const char* text = tz::CldrZoneDisplayName(key)) return text;
    const auto [first, last] = linksTo.equal_range(key);
    for (auto it = first; it != last; ++it)
      if (const char* text = tz::CldrZoneDisplayName(it->second)) return text;
    return key;
  }

  // IANA link names find their zone: on a system with IANA keys the
  // system's links; on one with Windows keys the aliases CLDR knows of the
  // IANA names that find a zone. Keys and names already found stay.
  void AddLinks(const os::ZoneList& list) {
    if (list.form == os::ZoneKeyForm::Windows) {
      for (const tz::ZoneKeyPair& p : tz::kZoneAliases) {
        const auto it = otherKeys.find(NameFromUtf8(p.value));
        if (it != otherKeys.end()) otherKeys.emplace(NameFromUtf8(p.key), CString(it->second));
      }
      return;
    }
    for (const auto& [link, target] : list.aliases) {
      CString key = NameFromUtf8(target);
      if (catalogue.count(key) != 0) otherKeys.emplace(NameFromUtf8(link), std::move(key));
    }
  }

  // Each zone's key in both forms, and the keys of the other form that find
  // a zone. A Windows name stands for the zone of its territory "001" entry;
  // an IANA zone takes the Windows name of the entry that lists it or, when
  // none does, one that lists an alias of it.
  void PairKeys(const os::ZoneList& list) {
    // The catalogue entry of an IANA name: the name itself or, for an alias
    // (when allowed), the zone it stands for.
    const auto findIana = [&](std::string_view name, bool viaAlias) {
      auto it = catalogue.find(NameFromUtf8(name));
      if (it == catalogue.end() && viaAlias) {
        const auto alias = list.aliases.find(std::string(name));
        if (alias != list.aliases.end()) it = catalogue.find(NameFromUtf8(alias->second));
      }
      return it;
    };
    if (list.form == os::ZoneKeyForm::Windows) {
      for (auto& [key, entry] : catalogue) {
        entry.windowsKey = key;
        if (const char* iana = tz::FindZoneKey(tz::kWindowsToIana, NameToUtf8(key.View())))
          entry.ianaKey = NameFromUtf8(iana);
      }
      for (const tz::ZoneKeyPair& p : tz::kIanaToWindows) {
        const CString windows = NameFromUtf8(p.value);
        if (catalogue.count(windows) != 0) otherKeys.emplace(NameFromUtf8(p.key), windows);
      }
      return;
    }
    for (auto& [key, entry] : catalogue) entry.ianaKey = key;
    for (bool viaAlias : {false, true}) {
      for (const tz::ZoneKeyPair& p : tz::kIanaToWindows) {
        const auto it = findIana(p.key, viaAlias);
        if (it != catalogue.end() && it->second.windowsKey.IsEmpty())
          it->second.windowsKey = NameFromUtf8(p.value);
      }
    }
    for (const tz::ZoneKeyPair& p : tz::kWindowsToIana) {
      const auto it = findIana(p.value, true);
      if (it != catalogue.end()) otherKeys.emplace(NameFromUtf8(p.key), it->first);
    }
  }

  const ZoneEntry* Find(const WCHAR* key) const {
    CString wanted(key);
    auto it = catalogue.find(wanted);
    if (it == catalogue.end()) {
      const auto other = otherKeys.find(wanted);
      if (other == otherKeys.end()) return nullptr;
      it = catalogue.find(other->second);
    }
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

bool CTimeZone::GetTimeZoneDataVersion(CString& version) const {
  version = impl_->dataVersion;
  return !version.IsEmpty();
}

bool CTimeZone::GetTimeZoneIanaKey(const WCHAR* key, CString& ianaKey) const {
  ianaKey.Empty();
  if (const ZoneEntry* entry = impl_->Find(key)) ianaKey = entry->ianaKey;
  return !ianaKey.IsEmpty();
}

bool CTimeZone::GetTimeZoneWindowsKey(const WCHAR* key, CString& windowsKey) const {
  windowsKey.Empty();
  if (const ZoneEntry* entry = impl_->Find(key)) windowsKey = entry->windowsKey;
  return !windowsKey.IsEmpty();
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
