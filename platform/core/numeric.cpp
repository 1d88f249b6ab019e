// Saturating number parsers, natural order and the string hash.
#include "libplatform/core.h"

using zorvplatform::IsDigit;
using zorvplatform::IsWhiteSpace;

namespace {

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
    if (value > 0x1999999999999999ull) return kMax;
    value *= 10;
    unsigned digit = static_cast<unsigned>(*p - _T('0'));
    if (value > kMax - digit) return kMax;
    value += digit;
  }
  return value;
}

long long _ttoll(const WCHAR* text) {
  if (text == nullptr) return 0;
  const WCHAR* p = SkipWhiteSpace(text);
  bool negative = false;
  if (*p == _T('+') || *p == _T('-')) negative = *p++ == _T('-');
  constexpr unsigned long long kLimit = 9223372036854775807ull;
  unsigned long long magnitude = 0;
  for (; IsDigit(*p); ++p) {
    unsigned digit = static_cast<unsigned>(*p - _T('0'));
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

int _NaturalCompare(const CString& a, const CString& b) {
  const WCHAR* p = a.GetString();
  const WCHAR* q = b.GetString();
  while (*p != 0 && *q != 0) {
    if (IsDigit(*p) && IsDigit(*q)) {
      // Compare the runs by value: skip leading zeros, then the longer run
      // is larger, then the first differing digit decides.
      while (*p == _T('0')) ++p;
      while (*q == _T('0')) ++q;
      const WCHAR* ps = p;
      const WCHAR* qs = q;
      while (IsDigit(*p)) ++p;
      while (IsDigit(*q)) ++q;
      auto lp = p - ps, lq = q - qs;
      if (lp != lq) return lp < lq ? -1 : 1;
      for (; ps != p; ++ps, ++qs)
        if (*ps != *qs) return *ps < *qs ? -1 : 1;
      continue;
    }
    WCHAR x = zorvplatform::FoldAscii(*p), y = zorvplatform::FoldAscii(*q);
    if (x != y) {
      // A digit orders before any other character.
      if (IsDigit(*p) != IsDigit(*q)) return IsDigit(*p) ? -1 : 1;
      return x < y ? -1 : 1;
    }
    ++p, ++q;
  }
  return *p == 0 ? (*q == 0 ? 0 : -1) : 1;
}

namespace zorvplatform {

unsigned int HashCString(const CString& text) {
  std::uint32_t hash = 0x811C9DC5u;
  for (const WCHAR* p = text.GetString(); *p != 0; ++p) {
    hash = (hash ^ (static_cast<std::uint32_t>(*p) & 0xFF)) * 0x01000193u;
    hash = (hash ^ (static_cast<std::uint32_t>(*p) >> 8)) * 0x01000193u;
  }
  return hash;
}

}  // namespace zorvplatform
