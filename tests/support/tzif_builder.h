// Builds TZif files (and the zone data they hold) for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/zone_source.h"

namespace tziftesting {

struct LocalType {
  std::int32_t utcOffset;
  bool isDst;
  std::uint8_t abbreviationIndex;
};

struct TzifParts {
  int version = 2;  // 1 to 4
  std::vector<std::int64_t> transitions;
  std::vector<std::uint8_t> transitionTypes;
  std::vector<LocalType> types = {{0, false, 0}};
  std::string abbreviations = std::string("UTC\0", 4);
  int leapCount = 0;
  bool indicators = false;  // standard/wall and UT/local indicators for every type
  std::string footer = "UTC0";
};

inline void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}
inline void Put64(std::string& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

inline void PutBlock(std::string& out, const TzifParts& s, int timeSize) {
  out += "TZif";
  out.push_back(s.version == 1 ? '\0' : static_cast<char>('0' + s.version));
  out.append(15, '\0');
  const std::uint32_t indicators = s.indicators ? static_cast<std::uint32_t>(s.types.size()) : 0;
  Put32(out, indicators);
  Put32(out, indicators);
  Put32(out, static_cast<std::uint32_t>(s.leapCount));
  Put32(out, static_cast<std::uint32_t>(s.transitions.size()));
  Put32(out, static_cast<std::uint32_t>(s.types.size()));
  Put32(out, static_cast<std::uint32_t>(s.abbreviations.size()));
  for (std::int64_t t : s.transitions) {
    if (timeSize == 8)
      Put64(out, static_cast<std::uint64_t>(t));
    else
      Put32(out, static_cast<std::uint32_t>(t));
  }
  for (std::uint8_t index : s.transitionTypes) out.push_back(static_cast<char>(index));
  for (const LocalType& type : s.types) {
    Put32(out, static_cast<std::uint32_t>(type.utcOffset));
    out.push_back(type.isDst ? 1 : 0);
    out.push_back(static_cast<char>(type.abbreviationIndex));
  }
  out += s.abbreviations;
  for (int i = 0; i < s.leapCount; ++i) {
    if (timeSize == 8)
      Put64(out, 78796800 + 15768000ull * i);
    else
      Put32(out, 78796800 + 15768000u * i);
    Put32(out, static_cast<std::uint32_t>(i + 1));
  }
  out.append(2 * indicators, '\0');
}

// A well-formed file: version 1 holds its data once with 32-bit times; later
// versions hold it twice (32 and 64 bits) followed by the footer.
inline std::string BuildTzif(const TzifParts& parts) {
  std::string out;
  PutBlock(out, parts, 4);
  if (parts.version == 1) return out;
  PutBlock(out, parts, 8);
  out += "\n" + parts.footer + "\n";
  return out;
}

// A Berlin-like zone: two transitions in 2024 and its rule string.
inline TzifParts BerlinParts(int version = 2) {
  TzifParts parts;
  parts.version = version;
  parts.transitions = {1711846800, 1729990800};
  parts.transitionTypes = {1, 0};
  parts.types = {{3600, false, 0}, {7200, true, 4}};
  parts.abbreviations = std::string("CET\0CEST\0", 9);
  parts.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
  return parts;
}

// The zone data the file of `parts` holds (a version 1 file has no rule).
inline zorvplatform::os::ZoneData ZoneDataOf(const TzifParts& parts) {
  zorvplatform::os::ZoneData data;
  data.initialOffset = parts.types.at(0).utcOffset;
  data.changeTimes = parts.transitions;
  for (std::uint8_t index : parts.transitionTypes)
    data.changeOffsets.push_back(parts.types.at(index).utcOffset);
  if (parts.version > 1) data.annualRule = parts.footer;
  return data;
}

}  // namespace tziftesting
