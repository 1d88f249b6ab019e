// The TZif file format of the IANA zone database (versions 1 to 4), in which
// the Linux zone source finds each zone's rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/zone_source.h"

namespace zorvplatform::os::linux_backend {

// Files longer than this are not zone files.
constexpr std::size_t kMaxTzifBytes = 256 * 1024;

struct TzifLocalType {
  std::int32_t utcOffset = 0;  // seconds east of UTC
  bool isDst = false;
  std::uint8_t abbreviationIndex = 0;
};

// The contents of a TZif file: the 64-bit data for version 2 and later (the
// 32-bit data of a version 1 file), and the rule string of the footer.
struct TzifData {
  int version = 1;
  std::vector<std::int64_t> transitions;  // Unix seconds, strictly ascending
  std::vector<std::uint8_t> transitionTypes;
  std::vector<TzifLocalType> types;
  std::string abbreviations;
  std::string footer;  // the POSIX TZ string; empty when there is none
};

// Reads a TZif file held in memory. Every count and length is checked
// against the bytes given; false (with `out` unspecified) for a truncated,
// oversized or inconsistent file, never a read outside `bytes`.
bool ParseTzif(std::string_view bytes, TzifData& out);

// A zone's rules from its TZif file: the offset of the first local time
// type before the first transition, the offset of each transition's type,
// and the footer as the annual rule. False for a malformed file.
bool ZoneDataFromTzif(std::string_view bytes, ZoneData& out);

}  // namespace zorvplatform::os::linux_backend
