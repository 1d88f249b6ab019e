// Zone keys of both platforms: Windows zone names (the registry's keys) and
// IANA names, as the Unicode CLDR windowsZones data pairs them. The tables
// are generated (windows_zones.cpp, by tools/unicode/gen_windows_zones.py).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zorvplatform::tz {

struct ZoneKeyPair {
  const char* key;
  const char* value;
};

// Each Windows zone name and the IANA zone of its territory "001" entry, in
// ascending byte order of Windows names.
extern const std::span<const ZoneKeyPair> kWindowsToIana;
// Each IANA name the data lists and the Windows zone name of the entry that
// lists it, in ascending byte order of IANA names.
extern const std::span<const ZoneKeyPair> kIanaToWindows;

// The value paired with `key` in a table in ascending byte order of keys;
// null when the table has no such key.
inline const char* FindZoneKey(std::span<const ZoneKeyPair> table, std::string_view key) {
  std::size_t low = 0, high = table.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const std::string_view probe = table[middle].key;
    if (probe == key) return table[middle].value;
    if (probe < key)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

}  // namespace zorvplatform::tz
