// UTF-8 one sequence at a time, the UTF-16 units of a code point, and whole
// texts converted at once: the one home of these for names, text files, INI
// files, the regional profile and CUtf8String.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::utf8 {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the sequence that `lead` starts in well-formed UTF-8: 1 for
// 0x00-0x7F, 2 for 0xC2-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF4; 0 for a byte
// that starts none (a continuation byte, 0xC0, 0xC1, 0xF5-0xFF).
constexpr std::size_t LeadLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF5 ? 4 : 0;
}

// The value of the `length`-byte sequence at `s` (1 to 4): the lead's
// payload bits and the low six bits of each following byte, which are
// masked, not tested. Reads only the `length` bytes.
constexpr char32_t SequenceValue(const unsigned char* s, std::size_t length) {
  switch (length) {
    case 1:
      return s[0];
    case 2:
      return char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    case 3:
      return char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    default:
      return char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
             (s[3] & 0x3F);
  }
}

// SequenceValue where four bytes at `s` are readable, without a branch on
// the length (text that changes script often would mispredict it).
constexpr char32_t SequenceValueOf4(const unsigned char* s, std::size_t length) {
  const char32_t two = char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
  const char32_t three = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
  const char32_t four =
      char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
  return length == 1 ? s[0] : length == 2 ? two : length == 3 ? three : four;
}

// Length of the strictly valid sequence at s[0, left) (left >= 1: shortest
// form, no surrogate, at most U+10FFFF), or 0 when none starts there: a
// stray or missing continuation byte, an overlong form, a surrogate or a
// value above U+10FFFF. Reads no byte after the first that fails, so never
// past a terminator, and nothing at or after s[left].
constexpr std::size_t ValidSequenceLength(const unsigned char* s, std::size_t left) {
  const unsigned char lead = s[0];
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return left >= 2 && IsContinuation(s[1]) ? 2 : 0;
  if (lead < 0xF0) {
    if (left < 3) return 0;
    const unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
    const unsigned char hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    return s[1] >= lo && s[1] <= hi && IsContinuation(s[2]) ? 3 : 0;
  }
  if (lead < 0xF5) {
    if (left < 4) return 0;
    const unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
    const unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    return s[1] >= lo && s[1] <= hi && IsContinuation(s[2]) && IsContinuation(s[3]) ? 4 : 0;
  }
  return 0;
}

// ValidSequenceLength, with the code point in `cp` when it is not 0.
inline std::size_t DecodeSequence(const unsigned char* s, std::size_t left, char32_t& cp) {
  const std::size_t length = ValidSequenceLength(s, left);
  if (length != 0) cp = SequenceValue(s, length);
  return length;
}

// The same at s[i] (i < s.size()).
inline std::size_t DecodeSequence(std::string_view s, std::size_t i, char32_t& cp) {
  return DecodeSequence(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, cp);
}

// Writes the UTF-8 form of `cp` to `out` (room for 4 bytes) and returns its
// length; a surrogate gets the generalised three-byte form, a value above
// U+10FFFF nothing (0).
inline std::size_t EncodeSequence(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp > 0x10FFFF) return 0;
  out[0] = static_cast<char>(0xF0 | cp >> 18);
  out[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// EncodeSequence appended to `out`.
inline void AppendSequence(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, EncodeSequence(cp, bytes));
}

// EncodeSequence in the low bytes of a word (first byte lowest), without a
// branch on the length (text that changes script often would mispredict
// it); `length` is 0 above U+10FFFF.
inline std::uint32_t EncodeSequenceWord(char32_t cp, unsigned& length) {
  // The six-bit groups of the 4-byte form, first byte lowest; a shorter form
  // is its last bytes with the lead's marker.
  const std::uint32_t groups =
      (cp & 0x3F) << 24 | (cp & 0xFC0) << 10 | (cp & 0x3F000) >> 4 | (cp & 0x1C0000) >> 18;
  const unsigned size = 1u + (cp > 0x7F) + (cp > 0x7FF) + (cp > 0xFFFF);
  constexpr std::uint32_t kLeads = 0xF0E0C000;  // byte k: the lead marker of a (k + 1)-byte form
  const std::uint32_t multi = (groups | 0x80808000u) >> (32 - 8 * size) | (kLeads >> (8 * size - 8) & 0xFF);
  const std::uint32_t ascii = 0u - static_cast<std::uint32_t>(size == 1);
  length = size & (0u - static_cast<unsigned>(cp <= 0x10FFFF));
  return (cp & ascii) | (multi & ~ascii);
}

// Writes `cp` (at most U+10FFFF) to `out` as one UTF-16 unit or, above
// U+FFFF, a surrogate pair; returns 1 or 2.
inline std::size_t EncodeUtf16(char32_t cp, WCHAR* out) {
  if (cp < 0x10000) {
    out[0] = static_cast<WCHAR>(cp);
    return 1;
  }
  out[0] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
  out[1] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  return 2;
}
// The same into char16_t units, where WCHAR is another type (Windows).
template <Char16Form C>
inline std::size_t EncodeUtf16(char32_t cp, C* out) {
  return EncodeUtf16(cp, reinterpret_cast<WCHAR*>(out));
}

// --- Whole texts. On x86-64 both scan 16 bytes at a time with SSSE3 when the
// processor has it (chosen at run time); the results never depend on it.

// Length of the longest strictly valid UTF-8 prefix of s[0, n), where s[n]
// is readable (the terminator). Only bytes below n are inspected.
std::size_t ValidPrefix(const unsigned char* s, std::size_t n);

// Converts the longest strictly valid prefix of s[0, n) to UTF-16 in one pass
// and returns the units written; `out` has room for n units (the units past
// the result are scratch). Reads only s[0, n).
std::size_t DecodeValidPrefix(const unsigned char* s, std::size_t n, char16_t* out);
// The same into WCHAR units, where WCHAR is another type (Windows).
template <WcharForm C>
inline std::size_t DecodeValidPrefix(const unsigned char* s, std::size_t n, C* out) {
  return DecodeValidPrefix(s, n, reinterpret_cast<char16_t*>(out));
}

// The UTF-16 of the longest strictly valid prefix of the zero-terminated
// `text` (not null).
std::u16string ValidPrefixToUtf16(const char* text);

// The UTF-8 length of the `units` UTF-16 units at `text` (text[units]
// readable): 1 to 3 bytes a unit, 4 for a surrogate pair (not 3 + 3).
std::size_t Utf8LengthOfUtf16(const char16_t* text, std::size_t units);
// The same of WCHAR units, where WCHAR is another type (Windows).
template <WcharForm C>
inline std::size_t Utf8LengthOfUtf16(const C* text, std::size_t units) {
  return Utf8LengthOfUtf16(reinterpret_cast<const char16_t*>(text), units);
}

// Writes the UTF-8 form of the `units` units at `text` (text[units]
// readable) at `out`, which has room for Utf8LengthOfUtf16 bytes, and
// returns that many. A surrogate pair becomes one 4-byte sequence; an
// unpaired surrogate, high or low, its own 3-byte sequence, and the unit
// after it is read afresh.
std::size_t EncodeUtf16Text(const char16_t* text, std::size_t units, char* out);
// The same of WCHAR units, where WCHAR is another type (Windows).
template <WcharForm C>
inline std::size_t EncodeUtf16Text(const C* text, std::size_t units, char* out) {
  return EncodeUtf16Text(reinterpret_cast<const char16_t*>(text), units, out);
}

}  // namespace zorvplatform::utf8
