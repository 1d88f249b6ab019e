// The 16- and 32-bit encoders of CUtf8String and the cut at a byte limit, on
// arbitrary units: unpaired surrogates, values above U+10FFFF, any limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libplatform/utf8_string.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  unsigned limit = data[0] % 48;
  ++data;
  --size;
  zorvplatform::WString units(size / 2, 0);
  std::memcpy(units.data(), data, units.size() * 2);
  std::u32string points(size / 4, 0);
  std::memcpy(points.data(), data, points.size() * 4);

  CUtf8String whole(units.c_str());
  CUtf8String cut(units.c_str(), limit);
  Require(cut.size() <= limit);
  Require(std::string(whole.c_str()).compare(0, cut.size(), cut.c_str()) == 0);
  // Every encoded character is loosely well formed: the repairing
  // assignment keeps the bytes as they are.
  Require(std::string(CUtf8String(whole.c_str()).c_str()) == whole.c_str());

  CUtf8String wide32(points.c_str());
  CUtf8String cut32(points.c_str(), limit);
  Require(cut32.size() <= limit);

  CUtf8String appended;
  for (WCHAR u : units) appended += u;
  appended += units.c_str();
  (void)appended.GetLength();
  (void)whole.ToWide();
  whole.MakeUpper();
  wide32.MakeLower();
  return 0;
}
