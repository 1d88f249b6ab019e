// Builds TZif files for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tziftesting {

// One local time type, written as a four-byte offset, one DST byte and one abbreviation byte;
// abbreviationIndex is a byte offset into TzifSpec::abbreviations.
struct LocalType {
  std::int32_t utcOffset;
  bool isDst;
  std::uint8_t abbreviationIndex;
};

// Defaults describe a single UTC type with no transitions. The header counts of transitions, types
// and abbreviation bytes come from the sizes of those members; transitionTypes has no count of its
// own and is written as given.
struct TzifSpec {
  int version = 2;  // 1 to 4
  std::vector<std::int64_t> transitions;
  std::vector<std::uint8_t> transitionTypes;
  std::vector<LocalType> types = {{0, false, 0}};
  std::string abbreviations = std::string("UTC\0", 4);
  int leapCount = 0;
  bool indicators = false;  // standard/wall and UT/local indicators for every type
  std::string footer = "UTC0";
};

// Big-endian: 0x01020304 becomes the bytes 01 02 03 04; Put64 does the same with eight bytes.
inline void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}
inline void Put64(std::string& out, std::uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// Writes one header and data block: the magic, a version byte ('\0' for version 1, else an ASCII
// digit), 15 zero bytes, then six 32-bit counts. timeSize picks 4- or 8-byte times for the
// transitions and the leap records.
inline void PutBlock(std::string& out, const TzifSpec& s, int timeSize) {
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
    // In the 4-byte block only the low 32 bits of each time are kept.
    if (timeSize == 8) Put64(out, static_cast<std::uint64_t>(t));
    else Put32(out, static_cast<std::uint32_t>(t));
  }
  for (std::uint8_t index : s.transitionTypes) out.push_back(static_cast<char>(index));
  for (const LocalType& type : s.types) {
    Put32(out, static_cast<std::uint32_t>(type.utcOffset));
    out.push_back(type.isDst ? 1 : 0);
    out.push_back(static_cast<char>(type.abbreviationIndex));
  }
  out += s.abbreviations;
  // leapCount synthetic leap records at evenly spaced times, with corrections 1, 2, 3 and so on.
  for (int i = 0; i < s.leapCount; ++i) {
    if (timeSize == 8) Put64(out, 78796800 + 15768000ull * i);
    else Put32(out, 78796800 + 15768000u * i);
    Put32(out, static_cast<std::uint32_t>(i + 1));
  }
  // Both indicator arrays as zero bytes, one byte per type in each.
  out.append(2 * indicators, '\0');
}

// A well-formed file: version 1 holds its data once with 32-bit times; later
// versions hold it twice (32 and 64 bits) followed by the footer.
inline std::string BuildTzif(const TzifSpec& spec) {
  std::string out;
  PutBlock(out, spec, 4);
  if (spec.version == 1) return out;
  PutBlock(out, spec, 8);
  out += "\n" + spec.footer + "\n";
  return out;
}

// A Berlin-like zone: two transitions in 2024 and its rule string.
inline TzifSpec BerlinSpec(int version = 2) {
  TzifSpec spec;
  spec.version = version;
  spec.transitions = {1711846800, 1729990800};
  spec.transitionTypes = {1, 0};
  spec.types = {{3600, false, 0}, {7200, true, 4}};
  spec.abbreviations = std::string("CET\0CEST\0", 9);
  spec.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
  return spec;
}

}  // namespace tziftesting
