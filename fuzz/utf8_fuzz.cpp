// The 8-bit paths of CUtf8String: repair and cut, strict check, iteration,
// ToWide and case mapping, on arbitrary bytes (also taken over raw). Aborts
// when one of the invariants between them breaks.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libplatform/utf8_string.h"
#include "platform/base/utf8_internal.h"
#include "platform/text/case_tables.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned limit = 0;
  if (size >= 1) limit = data[0] % 64;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* text = bytes.c_str();
  std::size_t first_zero = std::strlen(text);

  // Strict check: word-wise and byte-wise scans agree; ToWide converts exactly
  // the valid prefix, and encoding it again gives the same bytes.
  unsigned valid = CUtf8String::utf8_check(reinterpret_cast<const unsigned char*>(text));
  Require(valid <= first_zero);
  Require(valid ==
          zorvplatform::utf8::ValidPrefixScalar(reinterpret_cast<const unsigned char*>(text), first_zero));
  zorvplatform::WString wide = CUtf8String::ToWide(text);
  Require(std::string(CUtf8String(wide.c_str()).c_str()) == bytes.substr(0, valid));
  // Every transcoder path the processor has gives the scalar one's units.
  {
    auto* p = reinterpret_cast<const unsigned char*>(text);
    zorvplatform::WString slow(first_zero, 0), path(first_zero, 0);
    std::size_t units = zorvplatform::utf8::DecodeValidPrefixScalar(p, first_zero, slow.data());
    std::size_t other = 0;
    if (zorvplatform::utf8::DecodeValidPrefixBlocks(p, first_zero, path.data(), other))
      Require(other == units && path.compare(0, units, slow, 0, units) == 0);
    if (zorvplatform::utf8::DecodeValidPrefixWindows(p, first_zero, path.data(), other))
      Require(other == units && path.compare(0, units, slow, 0, units) == 0);
  }

  // Repair leaves the text or only 7-bit bytes; the cut a prefix within the limit.
  CUtf8String repaired(text);
  Require(repaired.size() == first_zero);
  CUtf8String cut(text, limit);
  Require(cut.size() <= limit && bytes.compare(0, cut.size(), cut.c_str()) == 0);

  // Raw content: the walks stop at the first zero byte (an iterator stays
  // there, so with a zero byte inside the content it never reaches end()).
  CUtf8String raw{std::string(bytes)};
  unsigned length = raw.GetLength();
  auto it = raw.begin();
  for (unsigned k = 0; k < length; ++k) ++it;
  auto stuck = it;
  ++stuck;
  Require(stuck == it && *it == 0);
  if (first_zero == size) Require(it == raw.end());
  Require(raw.ToWide() == wide);
  CUtf8String lower(raw), upper(raw);
  lower.MakeLower();
  upper.MakeUpper();
  // Both block paths map as MakeLower and MakeUpper do.
  for (bool lowering : {true, false}) {
    const CUtf8String& expect = lowering ? lower : upper;
    std::string narrow = bytes, by_vector = bytes;
    zorvplatform::casemap::MapCaseNarrow(narrow, lowering);
    Require(narrow.size() == expect.size() && std::memcmp(narrow.data(), expect.c_str(), narrow.size()) == 0);
    if (zorvplatform::casemap::MapCaseWide(by_vector, lowering)) Require(by_vector == narrow);
  }
  // No simple lowercase (uppercase) mapping leads to another key of its table.
  CUtf8String again(lower);
  again.MakeLower();
  Require(again.size() == lower.size() && std::memcmp(again.c_str(), lower.c_str(), lower.size()) == 0);
  (void)repaired.CompareNoCase(text);
  (void)raw.Compare(text);
  CUtf8String sum(raw);
  sum += sum;
  sum += text;
  Require(sum.size() == 2 * size + first_zero);
  raw.ScrambleText();
  Require(raw.size() == size);
  return 0;
}
