// CUtf8String reading side: strict validation, decoding, iteration and the
// UTF-8 to UTF-16 transcoder.
#include <cstdint>
#include <cstring>

#include "libplatform/utf8_string.h"
#include "platform/text/utf8_internal.h"

namespace zorvplatform::utf8 {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the strictly valid sequence whose lead byte 0x80-0xFF is s[i], or
// 0. Needs i < n; reads only below n. Decodes it into *cp when asked.
inline std::size_t StrictSequence(const unsigned char* s, std::size_t i, std::size_t n, char32_t* cp) {
  unsigned char lead = s[i];
  std::size_t left = n - i;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) {
    if (left < 2 || !IsContinuation(s[i + 1])) return 0;
    if (cp) *cp = char32_t(lead & 0x1F) << 6 | (s[i + 1] & 0x3F);
    return 2;
  }
  if (lead < 0xF0) {
    if (left < 3) return 0;
    unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
    unsigned char hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    if (s[i + 1] < lo || s[i + 1] > hi || !IsContinuation(s[i + 2])) return 0;
    if (cp) *cp = char32_t(lead & 0x0F) << 12 | char32_t(s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
    return 3;
  }
  if (lead < 0xF5) {
    if (left < 4) return 0;
    unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
    unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    if (s[i + 1] < lo || s[i + 1] > hi || !IsContinuation(s[i + 2]) || !IsContinuation(s[i + 3])) return 0;
    if (cp)
      *cp = char32_t(lead & 0x07) << 18 | char32_t(s[i + 1] & 0x3F) << 12 | char32_t(s[i + 2] & 0x3F) << 6 |
            (s[i + 3] & 0x3F);
    return 4;
  }
  return 0;
}

}  // namespace

std::size_t ValidPrefixScalar(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = StrictSequence(s, i, n, nullptr);
    if (length == 0) break;
    i += length;
  }
  return i;
}

std::size_t ValidPrefix(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  for (;;) {
    // Runs of ASCII go 16 bytes at a time.
    while (i + 16 <= n && ((Load64(s + i) | Load64(s + i + 8)) & kHighBits) == 0) i += 16;
    if (i >= n) return n;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = StrictSequence(s, i, n, nullptr);
    if (length == 0) return i;
    i += length;
  }
}

namespace {

// Transcodes the strictly valid prefix of s[0, n) into out (room for n
// units); returns the number of units written.
std::size_t ValidPrefixToUtf16(const unsigned char* s, std::size_t n, char16_t* out) {
  char16_t* o = out;
  std::size_t i = 0;
  for (;;) {
    while (i + 16 <= n && ((Load64(s + i) | Load64(s + i + 8)) & kHighBits) == 0) {
      for (int k = 0; k < 16; ++k) o[k] = s[i + k];
      i += 16;
      o += 16;
    }
    if (i >= n) break;
    if (s[i] < 0x80) {
      *o++ = s[i++];
      continue;
    }
    char32_t cp;
    std::size_t length = StrictSequence(s, i, n, &cp);
    if (length == 0) break;
    i += length;
    if (cp < 0x10000) {
      *o++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace

}  // namespace zorvplatform::utf8

using zorvplatform::utf8::StepLength;

unsigned int CUtf8String::utf8_check(const unsigned char* text) {
  if (text == nullptr) return 0;
  std::size_t n = std::strlen(reinterpret_cast<const char*>(text));
  return static_cast<unsigned int>(zorvplatform::utf8::ValidPrefix(text, n));
}

unsigned int CUtf8String::utf8_check(unsigned char* text) {
  return utf8_check(static_cast<const unsigned char*>(text));
}

unsigned int CUtf8String::GetSequenceLen(char lead) {
  return utf8_sequence_lengths[static_cast<unsigned char>(lead)];
}

int CUtf8String::DecodeSequence(const char* p, unsigned int length) {
  auto b = [p](int k) { return static_cast<int>(static_cast<unsigned char>(p[k])); };
  switch (length) {
    case 0:
    case 1:
      return static_cast<signed char>(p[0]);
    case 2:
      return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
      return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    case 4:
      return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    default:
      return 0;
  }
}

// Callers hand DecodeSequence only sequences that StepLength found whole, so
// that no byte after a zero byte is read; a sequence cut short by the
// terminator is decoded with the terminator's zero bits in its place.
char16_t CUtf8String::DecodeUnit(const char* p) {
  if (p == nullptr) return 0;
  unsigned int length = utf8_sequence_lengths[static_cast<unsigned char>(*p)];
  if (length == 0) return 0;
  if (length >= 4) return u'?';
  if (StepLength(p) < length) {
    char whole[3] = {p[0], p[1], 0};  // p[1] is the lead's successor or the terminator
    return static_cast<char16_t>(DecodeSequence(whole, length));
  }
  return static_cast<char16_t>(DecodeSequence(p, length));
}

char16_t CUtf8String::ConvertToUtf16(const char* text) { return DecodeUnit(text); }

std::u16string CUtf8String::ToWide(const char* text) {
  std::u16string wide;
  if (text == nullptr) return wide;
  std::size_t n = std::strlen(text);
  wide.resize(n);
  wide.resize(zorvplatform::utf8::ValidPrefixToUtf16(reinterpret_cast<const unsigned char*>(text), n,
                                                     wide.data()));
  return wide;
}

std::u16string CUtf8String::ToWide() const { return ToWide(bytes_.c_str()); }

unsigned int CUtf8String::GetLength() const {
  unsigned int count = 0;
  for (const char* p = bytes_.c_str(); *p != 0; p += StepLength(p)) ++count;
  return count;
}

// --- const_iterator

CUtf8String::const_iterator::const_iterator(const char* position)
    : position_(position), value_(DecodeUnit(position)) {}

CUtf8String::const_iterator CUtf8String::const_iterator::operator++() {
  if (position_ != nullptr) position_ += StepLength(position_);
  return *this;
}

CUtf8String::const_iterator CUtf8String::const_iterator::operator++(int) {
  const_iterator before = *this;
  ++*this;
  return before;
}

const char16_t& CUtf8String::const_iterator::operator*() {
  value_ = DecodeUnit(position_);
  return value_;
}

// --- Conversions to CString

namespace zorvplatform {

CString CStringFromUtf8String(const char* text) { return CString(std::u16string_view(CUtf8String::ToWide(text))); }

CString CStringFromUtf8String(const CUtf8String& text) { return CString(std::u16string_view(text.ToWide())); }

CString CStringFromUtf16String(const WCHAR* text) { return CString(text); }

}  // namespace zorvplatform
