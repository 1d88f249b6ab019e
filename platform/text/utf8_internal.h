// Internal helpers of the UTF-8 string shared by its source files.
#pragma once

#include <cstddef>

#include "libplatform/utf8_string.h"

namespace zorvplatform::utf8 {

// Bytes from `p` to the next character of a walk by utf8_sequence_lengths:
// the table's length, cut short at a zero byte among the following bytes so
// that no walk steps over the terminator (0 on the terminator itself).
inline std::size_t StepLength(const char* p) {
  auto length = CUtf8String::utf8_sequence_lengths[static_cast<unsigned char>(*p)];
  for (std::size_t k = 1; k < length; ++k)
    if (p[k] == 0) return k;
  return length;
}

// Length of the longest strictly valid UTF-8 prefix of s[0, n), where s[n]
// is readable (the terminator). Only bytes below n are inspected.
std::size_t ValidPrefix(const unsigned char* s, std::size_t n);

// ValidPrefix one byte at a time, without the word-wise ASCII run; the
// reference the fast path is tested against.
std::size_t ValidPrefixScalar(const unsigned char* s, std::size_t n);

}  // namespace zorvplatform::utf8
