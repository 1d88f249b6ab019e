// Zone names for people, from the Unicode CLDR data: each CLDR zone's
// English long name and exemplar city, and the other IANA names of CLDR
// zones. The tables are generated (zone_display_names.cpp, by
// tools/unicode/gen_zone_names.py).
#pragma once

#include <span>
#include <string_view>

#include "platform/time/windows_zones.h"

namespace zorvplatform::tz {

// Each other IANA name of a CLDR zone ("Asia/Kolkata", "US/Eastern") and the
// zone's CLDR identifier ("Asia/Calcutta", "America/New_York"), in ascending
// byte order of names.
extern const std::span<const ZoneKeyPair> kZoneAliases;
// Each CLDR zone identifier and its English display text ("Central European
// Time (Berlin)"; a city alone for a zone without a long name), in ascending
// byte order of identifiers. Etc zones without a long name have none.
extern const std::span<const ZoneKeyPair> kZoneDisplayNames;

// The English display text of the zone an IANA name stands for (the name
// itself, or the CLDR zone it is an alias of); null when CLDR has none.
inline const char* CldrZoneDisplayName(std::string_view name) {
  if (const char* text = FindZoneKey(kZoneDisplayNames, name)) return text;
  const char* id = FindZoneKey(kZoneAliases, name);
  return id != nullptr ? FindZoneKey(kZoneDisplayNames, id) : nullptr;
}

}  // namespace zorvplatform::tz
