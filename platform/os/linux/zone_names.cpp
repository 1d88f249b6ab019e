// Linux: zone names of the IANA database.
#include "platform/os/linux/zone_names.h"

namespace zorvplatform::os::linux_backend {
namespace {

// Splits `text` into lines and each line into fields separated by blanks and tabs.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    // At most four fields are kept per line; blanks, tabs and '\r' separate them, so CRLF files
    // parse alike. An empty line gives no fields, and the last line needs no '\n'.
    while (pos < line.size() && fields.size() < 4) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
      std::size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') ++pos;
      if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    fn(fields);
  }
}

// A release name as the database gives them ("2025b"): a few letters,
// digits, dots and dashes.
bool IsVersionText(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == '+';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void ParseZoneIndex(std::string_view text, ZoneIndex& index) {
  ForEachLine(text, [&](const std::vector<std::string_view>& f) {
    // A "Z" line adds its name only if it is safe. "L TARGET NAME" is stored as links[NAME] =
    // TARGET. Only the first valid "# version" line sets the version.
    if (f.size() >= 2 && f[0] == "Z" && IsSafeZoneName(f[1])) index.zones.emplace_back(f[1]);
    if (f.size() >= 3 && f[0] == "L") index.links.emplace(std::string(f[2]), std::string(f[1]));
    if (f.size() == 3 && f[0] == "#" && f[1] == "version" && index.version.empty() && IsVersionText(f[2]))
      index.version = f[2];
  });
}

void ParseZoneTable(std::string_view text, ZoneIndex& index) {
  ForEachLine(text, [&](const std::vector<std::string_view>& f) {
    // Fields are never empty, so f[0][0] exists; a line whose first field starts with '#' is a
    // comment.
    if (f.size() >= 3 && f[0][0] != '#' && IsSafeZoneName(f[2])) index.zones.emplace_back(f[2]);
  });
}

bool IsSafeZoneName(std::string_view name) {
  // "Europe//Berlin" fails on its empty part and "a/../b" on "..". As the name does not end in
  // '/', the last part ends at name.size(), and start then passes it, which ends the loop.
  if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '+' || c == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

std::string ZoneNameFromPath(std::string_view path, std::string_view zoneDir) {
  // With zoneDir "/opt/tz", "/opt/tz/Asia/Tokyo" gives "Asia/Tokyo", but "/opt/tzdata/Asia/Tokyo"
  // fails the '/' check and falls back to the last "zoneinfo/" (9 bytes).
  if (!zoneDir.empty() && path.size() > zoneDir.size() && path.substr(0, zoneDir.size()) == zoneDir &&
      path[zoneDir.size()] == '/')
    return std::string(path.substr(zoneDir.size() + 1));
  const std::size_t at = path.rfind("zoneinfo/");
  if (at == std::string_view::npos) return {};
  return std::string(path.substr(at + 9));
}

std::string ResolveLink(const ZoneIndex& index, std::string name) {
  // At most 8 steps, so a cycle of links ends with whatever name it has reached.
  for (int step = 0; step < 8; ++step) {
    auto it = index.links.find(name);
    if (it == index.links.end()) break;
    name = it->second;
  }
  return name;
}

}  // namespace zorvplatform::os::linux_backend
