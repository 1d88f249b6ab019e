// The byte-order mark at the start of a text file: the one check for the
// text files, INI files and the regional profile.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorvplatform {

enum class TextMark { kNone, kUtf8, kUtf16Le, kUtf16Be };

struct ByteOrderMark {
  TextMark mark = TextMark::kNone;
  std::size_t length = 0;  // bytes the mark takes: 0, 2 or 3
};

// The mark that the first `size` bytes at `bytes` begin with: EF BB BF
// (UTF-8), FF FE (UTF-16LE) or FE FF (UTF-16BE); kNone with length 0
// otherwise, also when the bytes end inside a mark.
constexpr ByteOrderMark FindByteOrderMark(const unsigned char* bytes, std::size_t size) {
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return {TextMark::kUtf8, 3};
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return {TextMark::kUtf16Le, 2};
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return {TextMark::kUtf16Be, 2};
  return {};
}

inline ByteOrderMark FindByteOrderMark(std::string_view bytes) {
  return FindByteOrderMark(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace zorvplatform
