// Saturating number parsers and the string hash (the natural order is in
// platform/text/natural_order.cpp).
#include "libplatform/core.h"

using zorvplatform::IsDigit;
using zorvplatform::IsWhiteSpace;

namespace {

// Returns the first position IsWhiteSpace rejects; the text must be zero-terminated for the loop
// to stop.
const WCHAR* SkipWhiteSpace(const WCHAR* p) {
  while (IsWhiteSpace(*p)) ++p;
  return p;
}

}  // namespace

unsigned long long _ttoull(const WCHAR* text) {
  if (text == nullptr) return 0;
  const WCHAR* p = SkipWhiteSpace(text);
  if (*p == _T('+')) ++p;
  constexpr unsigned long long kMax = 0xFFFFFFFFFFFFFFFFull;
  unsigned long long value = 0;
  for (; IsDigit(*p); ++p) {
    // 0x1999999999999999 is kMax / 10 rounded down, so any larger value would wrap when multiplied
    // by 10.
    if (value > 0x1999999999999999ull) return kMax;
    value *= 10;
    unsigned digit = static_cast<unsigned>(*p - _T('0'));
    // The multiply can fit while the add does not: 1844674407370955161 * 10 is
    // 18446744073709551610, so a last digit of 6 or more saturates.
    if (value > kMax - digit) return kMax;
    value += digit;
  }
  return value;
}

long long _ttoll(const WCHAR* text) {
  if (text == nullptr) return 0;
  const WCHAR* p = SkipWhiteSpace(text);
  bool negative = false;
  // Only one sign is taken: in "+-5" the second sign is not a digit, so the result is 0.
  if (*p == _T('+') || *p == _T('-')) negative = *p++ == _T('-');
  constexpr unsigned long long kLimit = 9223372036854775807ull;
  unsigned long long magnitude = 0;
  for (; IsDigit(*p); ++p) {
    unsigned digit = static_cast<unsigned>(*p - _T('0'));
    // Tests magnitude * 10 + digit > kLimit without overflowing. A negative number clamps to
    // INT64_MIN, which "-9223372036854775808" also reaches this way, since its magnitude is kLimit
    // + 1.
    if (magnitude > (kLimit - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
    magnitude = magnitude * 10 + digit;
  }
  return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

unsigned long _ttoul(const WCHAR* text) {
  unsigned long long value = _ttoull(text);
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(value);
}

unsigned int _ttoui(const WCHAR* text) { return static_cast<unsigned int>(_ttoul(text)); }

namespace zorvplatform {

unsigned int HashCString(const CString& text) {
  // FNV-1a with the 32-bit offset basis and prime; each 16-bit unit goes in as two bytes, low byte
  // first, and the loop stops at the first zero unit whatever the CString's length.
  std::uint32_t hash = 0x811C9DC5u;
  for (const WCHAR* p = text.GetString(); *p != 0; ++p) {
    hash = (hash ^ (static_cast<std::uint32_t>(*p) & 0xFF)) * 0x01000193u;
    hash = (hash ^ (static_cast<std::uint32_t>(*p) >> 8)) * 0x01000193u;
  }
  return hash;
}

}  // namespace zorvplatform
