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

}  // namespace zorvplatform::utf8
