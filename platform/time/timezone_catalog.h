// The pieces of the time-zone catalogue that do not need the file system:
// the zone lists of the database, zone names, system zone names and the
// record a zone file yields.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "libplatform/framework.h"
#include "platform/time/tzrule.h"

namespace zorvplatform::tz {

struct ZoneList {
  std::vector<std::string> zones;             // in the order the database lists them
  std::map<std::string, std::string> links;  // link name -> target
};

// tzdata.zi: "Z NAME ..." lines name the zones, "L TARGET NAME" the links.
void ParseZoneIndex(std::string_view text, ZoneList& list);
// zone1970.tab / zone.tab: the third field of every line that is not a comment.
void ParseZoneTable(std::string_view text, ZoneList& list);

// A relative path of plain name characters with no empty, "." or ".."
// component, at most 255 bytes: safe to append to the database folder.
bool IsSafeZoneName(std::string_view name);

// The zone name inside a path to a zone file: the part after `zoneDir` + "/"
// or, failing that, after the last "zoneinfo/"; empty when neither is there.
std::string ZoneNameFromPath(std::string_view path, std::string_view zoneDir);

// A name with links followed (at most a few steps).
std::string ResolveLink(const ZoneList& list, std::string name);

// The record of a zone file: from the rule string at its end, or, when the
// file has none (version 1, or an empty string), the fixed offset of the last
// local time type in use. False for a malformed file or rule string.
bool ZoneRuleFromTzif(std::string_view bytes, int year, ZoneRule& rule);

// "(UTC+01:00) Europe/Berlin": the standard offset and the key.
CString DisplayNameOf(const ZoneRule& rule, std::string_view key);

}  // namespace zorvplatform::tz
