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

// Appends the UTF-16 form of [p, end) to `out`; false at the first sequence
// that is not strictly valid UTF-8 (`out` then holds a partial result).
bool DecodeStrictUtf8(const unsigned char* p, const unsigned char* end, std::u16string& out) {
  out.resize(static_cast<std::size_t>(end - p));  // UTF-16 never needs more units than UTF-8 has bytes
  WCHAR* o = out.data();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      *o++ = b;
      ++p;
      continue;
    }
    std::size_t left = static_cast<std::size_t>(end - p);
    if (b >= 0xC2 && b <= 0xDF) {
      if (left < 2 || !IsTrail(p[1])) return false;
      *o++ = static_cast<WCHAR>(((b & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (left < 3 || !IsTrail(p[1]) || !IsTrail(p[2])) return false;
      if (b == 0xE0 && p[1] < 0xA0) return false;  // overlong
      if (b == 0xED && p[1] >= 0xA0) return false;  // surrogate
      *o++ = static_cast<WCHAR>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (left < 4 || !IsTrail(p[1]) || !IsTrail(p[2]) || !IsTrail(p[3])) return false;
      if (b == 0xF0 && p[1] < 0x90) return false;  // overlong
      if (b == 0xF4 && p[1] > 0x8F) return false;  // above U+10FFFF
      char32_t cp = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                    char32_t(p[3] & 0x3F);
      cp -= 0x10000;
      *o++ = static_cast<WCHAR>(0xD800 + (cp >> 10));
      *o++ = static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
      p += 4;
    } else {
      return false;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return true;
}

void DecodeRepairedUtf8(const unsigned char* p, const unsigned char* end, std::u16string& out) {
  out.resize(static_cast<std::size_t>(end - p));
  WCHAR* o = out.data();
  for (; p < end; ++p) *o++ = *p < 0x80 ? *p : u'?';
}

void DecodeUtf16Le(const unsigned char* p, std::size_t units, std::u16string& out) {
  out.resize(units);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), p, units * 2);
  } else {
    for (std::size_t i = 0; i < units; ++i) out[i] = static_cast<WCHAR>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  auto zero = out.find(u'\0');
  if (zero != std::u16string::npos) out.resize(zero);
}

}  // namespace

bool DecodeFileText(const unsigned char* bytes, std::size_t length, std::u16string& out) {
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
    DecodeUtf16Le(bytes + start, (length - start + 1) / 2, out);
    return true;
  }
  const unsigned char* begin = bytes + start;
  const void* zero = std::memchr(begin, 0, length - start);
  const unsigned char* end = zero != nullptr ? static_cast<const unsigned char*>(zero) : bytes + length;
  if (!DecodeStrictUtf8(begin, end, out)) DecodeRepairedUtf8(begin, end, out);
  return true;
}

}  // namespace zorvplatform::ini_detail
