// The inputs of the differential check: vectors generated alike by every
// build, for the functions that the Linux build computes itself and Windows
// provides (natural order, calendar and OLE date conversions, explicit-zone
// conversions, the parsers' white-space and digit classes, version records).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "libplatform/platform.h"

namespace differential {

struct ZoneCase {
  std::string zone;  // the record's name, for reports
  TIME_ZONE_INFORMATION info;
  SYSTEMTIME time;  // UTC for to_local, local for to_utc
  bool to_local;
};

struct VersionCase {
  std::string name;  // the file's name inside the output folder
  std::string bytes;
};

struct Vectors {
  std::vector<std::pair<CString, CString>> natural;
  std::vector<SYSTEMTIME> to_ticks;
  std::vector<std::uint64_t> from_ticks;
  std::vector<SYSTEMTIME> to_ole;
  std::vector<double> from_ole;
  std::vector<ZoneCase> zones;
  std::vector<WCHAR> units;  // every UTF-16 unit but the surrogates and 0
  std::vector<VersionCase> versions;
};

Vectors Generate();

// Answers by case: "family<TAB>input" -> answer text.
using Answers = std::map<std::string, std::string>;

// The text forms both sides use.
std::string Text(const SYSTEMTIME& st);
std::string Text(double value);  // its bits in hex
std::string Hex(std::uint64_t value);

// What the platform answers for `vectors` (version files read from `dir`);
// false with `why` set in a build that has no platform to ask.
bool SystemAnswers(const Vectors& vectors, const std::string& dir, Answers& answers, std::string& why);

}  // namespace differential
