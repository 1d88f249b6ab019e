// Windows: the zones are the registry's "Time Zones" key, each zone's rules
// its "TZI" record; the system's zone is GetTimeZoneInformation's.
//
// A TZI record becomes the annual rule string ("STD-1DST,M3.5.0/2,M10.5.0/3")
// that every zone source hands on. The year-by-year records of a zone's
// "Dynamic DST" subkey are not read: the annual record holds for all years.
#include "platform/os/zone_source.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os {
namespace {

constexpr const WCHAR* kZonesKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";

// The registry's binary record of a zone's annual rule.
struct RegistryTzi {
  LONG Bias;
  LONG StandardBias;
  LONG DaylightBias;
  SYSTEMTIME StandardDate;
  SYSTEMTIME DaylightDate;
};
static_assert(sizeof(RegistryTzi) == 44);

// Minutes west of UTC as a rule-string offset ("-1", "5:30", "-5:45").
std::string Offset(LONG minutesWest) {
  char text[16];
  const LONG magnitude = minutesWest < 0 ? -minutesWest : minutesWest;
  if (magnitude % 60 == 0)
    std::snprintf(text, sizeof text, "%s%ld", minutesWest < 0 ? "-" : "", magnitude / 60);
  else
    std::snprintf(text, sizeof text, "%s%ld:%02ld", minutesWest < 0 ? "-" : "", magnitude / 60,
                  magnitude % 60);
  return text;
}

// A transition of the record (month, week 1-5, weekday, local time) as
// "Mm.w.d/h:mm:ss".
std::string Transition(const SYSTEMTIME& date) {
  char text[48];
  std::snprintf(text, sizeof text, "M%u.%u.%u/%u:%02u:%02u", date.wMonth, date.wDay, date.wDayOfWeek,
                date.wHour, date.wMinute, date.wSecond);
  return text;
}

ZoneData DataOf(LONG bias, LONG standardBias, LONG daylightBias, const SYSTEMTIME& standardDate,
                const SYSTEMTIME& daylightDate) {
  ZoneData data;
  const LONG standardWest = bias + standardBias;
  data.initialOffset = -standardWest * 60;
  data.annualRule = "STD" + Offset(standardWest);
  // Daylight saving needs both dates in the month/week form; a record with an
  // absolute date (a year set) or only one date has none.
  const bool hasDaylight = standardDate.wMonth != 0 && daylightDate.wMonth != 0 && standardDate.wYear == 0 &&
                           daylightDate.wYear == 0 && daylightBias != standardBias;
  if (hasDaylight)
    data.annualRule +=
        "DST" + Offset(bias + daylightBias) + "," + Transition(daylightDate) + "," + Transition(standardDate);
  return data;
}

class RegistryKey {
 public:
  RegistryKey(HKEY parent, const WCHAR* name) {
    if (RegOpenKeyExW(parent, name, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

  // A string value; nullopt when missing or not a string.
  std::optional<WString> String(const WCHAR* name) const {
    WCHAR buffer[512];
    DWORD type = 0, bytes = sizeof buffer - sizeof(WCHAR);
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return std::nullopt;
    buffer[bytes / sizeof(WCHAR)] = 0;
    return WString(buffer);
  }

 private:
  HKEY key_ = nullptr;
};

// The release of the registry's zone data: its "TzVersion" value, a number
// shown in hexadecimal ("0x07e90200"), or text as it stands; empty when the
// value is missing (as under Wine).
std::string DataVersion(HKEY zones) {
  BYTE buffer[128] = {};
  DWORD type = 0, bytes = sizeof buffer - sizeof(WCHAR);
  if (RegQueryValueExW(zones, L"TzVersion", nullptr, &type, buffer, &bytes) != ERROR_SUCCESS) return {};
  if (type == REG_DWORD && bytes == sizeof(DWORD)) {
    DWORD value = 0;
    std::memcpy(&value, buffer, sizeof value);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
  }
  if (type != REG_SZ) return {};
  WCHAR text[64] = {};
  std::memcpy(text, buffer, bytes < sizeof text - sizeof(WCHAR) ? bytes : sizeof text - sizeof(WCHAR));
  return win32::Utf8(text);
}

// A key is one registry name: no separator, not empty, not too long.
bool IsSafeKey(const WString& key) {
  return !key.empty() && key.size() < 256 && key.find(L'\\') == WString::npos &&
         key.find(L'\0') == WString::npos;
}

}  // namespace

ZoneList ListZones() {
  ZoneList list;
  list.form = ZoneKeyForm::Windows;
  RegistryKey zones(HKEY_LOCAL_MACHINE, kZonesKey);
  if (zones.get() == nullptr) return list;
  list.dataVersion = DataVersion(zones.get());
  for (DWORD index = 0;; ++index) {
    WCHAR name[1024];
    DWORD length = 1024;
    if (RegEnumKeyExW(zones.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    list.keys.push_back(win32::Utf8(WStringView(name, length)));
  }
  // The system's zone: the key the system names, else the zone whose
  // standard name is the one the system reports.
  DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
  if (GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID && dynamic.TimeZoneKeyName[0] != 0) {
    list.systemKey = win32::Utf8(dynamic.TimeZoneKeyName);
    return list;
  }
  TIME_ZONE_INFORMATION current{};
  if (GetTimeZoneInformation(&current) == TIME_ZONE_ID_INVALID) return list;
  for (const std::string& key : list.keys) {
    RegistryKey zone(zones.get(), win32::Wide(key).c_str());
    auto standard = zone.String(L"Std");
    if (standard && *standard == current.StandardName) {
      list.systemKey = key;
      break;
    }
  }
  return list;
}

Result<ZoneData> ReadZone(std::string_view key) {
  const WString name = win32::Wide(key);
  if (!IsSafeKey(name)) return Status(kErrorNotFound);
  RegistryKey zones(HKEY_LOCAL_MACHINE, kZonesKey);
  if (zones.get() == nullptr) return Status(kErrorNotFound);
  RegistryKey zone(zones.get(), name.c_str());
  if (zone.get() == nullptr) return Status(kErrorNotFound);
  RegistryTzi tzi{};
  DWORD type = 0, bytes = sizeof tzi;
  if (RegQueryValueExW(zone.get(), L"TZI", nullptr, &type, reinterpret_cast<BYTE*>(&tzi), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_BINARY || bytes != sizeof tzi)
    return Status(kErrorInvalidArgument);
  ZoneData data = DataOf(tzi.Bias, tzi.StandardBias, tzi.DaylightBias, tzi.StandardDate, tzi.DaylightDate);
  if (auto display = zone.String(L"Display")) data.displayName = win32::Utf8(*display);
  return data;
}

const SystemZone& CurrentSystemZone() {
  // Each thread keeps the record it last read and its data; a record that
  // differs from the one any thread last saw starts a new generation.
  static std::atomic<std::uint64_t> generation{0};
  static std::atomic<std::uint64_t> lastDigest{0};
  thread_local SystemZone zone;
  thread_local TIME_ZONE_INFORMATION seen{};
  TIME_ZONE_INFORMATION now{};
  if (GetTimeZoneInformation(&now) == TIME_ZONE_ID_INVALID) now = TIME_ZONE_INFORMATION{};
  if (zone.generation != 0 && std::memcmp(&now, &seen, sizeof now) == 0) return zone;
  seen = now;
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a over the record
  for (std::size_t i = 0; i < sizeof now; ++i)
    digest = (digest ^ reinterpret_cast<const unsigned char*>(&now)[i]) * 1099511628211ull;
  if (lastDigest.exchange(digest) != digest || generation.load() == 0) generation.fetch_add(1);
  zone.data = DataOf(now.Bias, now.StandardBias, now.DaylightBias, now.StandardDate, now.DaylightDate);
  zone.generation = generation.load();
  return zone;
}

}  // namespace zorvplatform::os
