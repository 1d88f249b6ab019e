// Decoding the bytes of an INI file into 16-bit text.
//
// UTF-16 text is taken unit by unit, so even a lone surrogate survives a
// load and a save. UTF-8 text that is well-formed in the strict sense
// (no overlong forms, no encoded surrogates, nothing above U+10FFFF) becomes
// proper UTF-16; any other 8-bit text keeps its ASCII bytes and turns every
// byte 0x80-0xFF into "?", so a file in a legacy code page still loads
// whole.
#include <bit>
#include <cstring>

#include "platform/ini/ini_model.h"

namespace zorvplatform::ini_detail {
namespace {

bool IsTrail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Writes the UTF-16 form of [p, end) to `out` (room for end - p units);
// returns the number of units, or -1 at the first sequence that is not
// strictly valid UTF-8.
std::ptrdiff_t DecodeStrictUtf8(const unsigned char* p, const unsigned char* end, WCHAR* out) {
  WCHAR* o = out;
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      *o++ = b;
      ++p;
      continue;
    }
    std::size_t left = static_cast<std::size_t>(end - p);
    if (b >= 0xC2 && b <= 0xDF) {
      if (left < 2 || !IsTrail(p[1])) return -1;
      *o++ = static_cast<WCHAR>(((b & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (left < 3 || !IsTrail(p[1]) || !IsTrail(p[2])) return -1;
      if (b == 0xE0 && p[1] < 0xA0) return -1;   // overlong
      if (b == 0xED && p[1] >= 0xA0) return -1;  // surrogate
      *o++ = static_cast<WCHAR>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (left < 4 || !IsTrail(p[1]) || !IsTrail(p[2]) || !IsTrail(p[3])) return -1;
      if (b == 0xF0 && p[1] < 0x90) return -1;  // overlong
      if (b == 0xF4 && p[1] > 0x8F) return -1;  // above U+10FFFF
      char32_t cp = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                    char32_t(p[3] & 0x3F);
      cp -= 0x10000;
      *o++ = static_cast<WCHAR>(0xD800 + (cp >> 10));
      *o++ = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
      p += 4;
    } else {
      return -1;
    }
  }
  return o - out;
}

}  // namespace

unsigned char* AllocateFileBytes(FileText& file, std::size_t length) {
  // Whole units, so that UTF-16 text can be used where it lies.
  file.bytes.reset(new char16_t[length / 2 + 2]);
  return reinterpret_cast<unsigned char*>(file.bytes.get());
}

bool DecodeFileText(FileText& file, std::size_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(file.bytes.get());
  // bytes[length] and bytes[length + 1] are zero, so the first two bytes can
  // always be looked at.
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return false;
  std::size_t start = 0;
  bool utf16 = false;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
    start = 2;
    utf16 = true;
  } else if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    start = 3;
  } else if (bytes[0] != 0 && bytes[1] == 0) {
    utf16 = true;
  }
  if (utf16) {
    // An odd final byte is a unit whose high byte is the zero after the data.
    std::size_t units = (length - start + 1) / 2;
    const WCHAR* text = file.bytes.get() + start / 2;
    if constexpr (std::endian::native != std::endian::little) {
      file.decoded.reset(new char16_t[units]);
      const unsigned char* p = bytes + start;
      for (std::size_t i = 0; i < units; ++i) file.decoded[i] = static_cast<WCHAR>(p[2 * i] | (p[2 * i + 1] << 8));
      text = file.decoded.get();
    }
    std::size_t n = 0;
    while (n < units && text[n] != 0) ++n;
    file.text = {text, n};
    return true;
  }
  const unsigned char* begin = bytes + start;
  const void* zero = std::memchr(begin, 0, length - start);
  const unsigned char* end = zero != nullptr ? static_cast<const unsigned char*>(zero) : bytes + length;
  // UTF-16 never needs more units than UTF-8 has bytes.
  file.decoded.reset(new char16_t[static_cast<std::size_t>(end - begin) + 1]);
  WCHAR* out = file.decoded.get();
  std::ptrdiff_t n = DecodeStrictUtf8(begin, end, out);
  if (n < 0) {
    for (const unsigned char* p = begin; p < end; ++p) out[p - begin] = *p < 0x80 ? *p : u'?';
    n = end - begin;
  }
  file.text = {out, static_cast<std::size_t>(n)};
  return true;
}

}  // namespace zorvplatform::ini_detail
