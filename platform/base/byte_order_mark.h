// The byte-order mark at the start of a text file: the one check for the
// text files, INI files and the regional profile, and the one reading of a
// file's bytes by it (the encoding, where the text begins, its UTF-16LE
// units); each reader decides what it accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/little_endian.h"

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

enum class TextEncoding { kUtf8, kUtf16Le, kUtf16Be };

// Whether text without a mark may be taken for UTF-16LE: never, or when its
// first byte is not zero and its second is zero or missing (ASCII text in
// UTF-16LE begins so).
enum class Utf16Guess { kNever, kZeroSecondByte };

// A file's bytes by their mark: the encoding, and the text after the mark.
struct TextBytes {
  TextEncoding encoding = TextEncoding::kUtf8;
  ByteOrderMark mark;                   // the mark found, if any
  const unsigned char* text = nullptr;  // the bytes after the mark
  std::size_t size = 0;
};

// Reads the `size` bytes at `bytes`: the encoding their mark names, else
// UTF-8, or UTF-16LE where `guess` allows it. Reads no byte at or past
// bytes[size].
constexpr TextBytes ReadTextBytes(const unsigned char* bytes, std::size_t size, Utf16Guess guess) {
  TextBytes t;
  t.mark = FindByteOrderMark(bytes, size);
  t.text = bytes + t.mark.length;
  t.size = size - t.mark.length;
  switch (t.mark.mark) {
    case TextMark::kUtf16Le:
      t.encoding = TextEncoding::kUtf16Le;
      break;
    case TextMark::kUtf16Be:
      t.encoding = TextEncoding::kUtf16Be;
      break;
    case TextMark::kUtf8:
      break;
    case TextMark::kNone:
      if (guess == Utf16Guess::kZeroSecondByte && size >= 1 && bytes[0] != 0 && (size < 2 || bytes[1] == 0))
        t.encoding = TextEncoding::kUtf16Le;
      break;
  }
  return t;
}

// The units of UTF-16LE text: an odd final byte is a unit of its own, whose
// high byte is zero.
constexpr std::size_t Utf16LeUnitCount(const TextBytes& t) { return (t.size + 1) / 2; }

// Unit k (below Utf16LeUnitCount) of UTF-16LE text.
inline std::uint16_t Utf16LeUnit(const TextBytes& t, std::size_t k) {
  return 2 * k + 1 < t.size ? LoadLittleEndian16(t.text + 2 * k) : t.text[2 * k];
}

}  // namespace zorvplatform
