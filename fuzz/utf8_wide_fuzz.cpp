// The 16- and 32-bit encoders of CUtf8String and the cut at a byte limit, on
// arbitrary units: unpaired surrogates, values above U+10FFFF, any limit;
// and each path of the 16-bit encoder against its scalar twin.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libplatform/utf8_string.h"
#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"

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

  {
    namespace utf8 = zorvplatform::utf8;
    const auto* text = reinterpret_cast<const char16_t*>(units.c_str());
    const std::size_t length = utf8::Utf8LengthOfUtf16(text, units.size());
    std::string expected(length, '\0'), other(length, '\0');
    Require(utf8::EncodeUtf16TextScalar(text, units.size(), expected.data()) == length);
    Require(utf8::EncodeUtf16TextByUnit(text, units.size(), other.data()) == length && other == expected);
    std::size_t bytes = 0;
    if (utf8::EncodeUtf16TextBlocks(text, units.size(), other.data(), bytes))
      Require(bytes == length && other == expected);
    if (utf8::EncodeUtf16TextCompress(text, units.size(), other.data(), bytes))
      Require(bytes == length && other == expected);
  }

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
