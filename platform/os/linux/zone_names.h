// The zone names of the IANA zone database: its index files, the names that
// are safe to open, names inside paths, and aliases (links).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zorvplatform::os::linux_backend {

struct ZoneIndex {
  std::vector<std::string> zones;            // in the order the database lists them
  std::map<std::string, std::string> links;  // link name -> target
  std::string version;                       // the data's release; empty when unknown
};

// tzdata.zi: "Z NAME ..." lines name the zones, "L TARGET NAME" the links,
// and the comment "# version 2025b" the data's release.
void ParseZoneIndex(std::string_view text, ZoneIndex& index);
// zone1970.tab / zone.tab: the third field of every line that is not a comment.
void ParseZoneTable(std::string_view text, ZoneIndex& index);

// A relative path of plain name characters with no empty, "." or ".."
// component, at most 255 bytes: safe to append to the database folder.
bool IsSafeZoneName(std::string_view name);

// The zone name inside a path to a zone file: the part after `zoneDir` + "/"
// or, failing that, after the last "zoneinfo/"; empty when neither is there.
std::string ZoneNameFromPath(std::string_view path, std::string_view zoneDir);

// A name with links followed (at most a few steps).
std::string ResolveLink(const ZoneIndex& index, std::string name);

}  // namespace zorvplatform::os::linux_backend
