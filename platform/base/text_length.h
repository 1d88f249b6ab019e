// The length of a zero-terminated text, for the conversions that measure
// their input before converting it.
//
// On Windows the C runtime the library links against is the system's
// msvcrt.dll, whose strlen and wcslen are not the fastest the processor
// allows (under Wine they take a byte at a time, which for a long text costs
// more than converting it), so the x86 builds for Windows measure with SSE2
// themselves. Elsewhere the C library's strlen is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "libplatform/framework.h"

#if defined(_WIN32) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && \
    (defined(__GNUC__) || defined(__clang__))
#define PLATFORM_TEXT_LENGTH_SSE2 1
#include <emmintrin.h>
#else
#define PLATFORM_TEXT_LENGTH_SSE2 0
#endif

// Keeps a function from the sanitizers, for loads that may read bytes past
// a text's end within the same memory page (they cannot fault), which the
// sanitizers would take for reads past the end.
#if defined(__clang__)
#define PLATFORM_UNCHECKED_READS __attribute__((no_sanitize("address", "hwaddress", "memory", "thread")))
#else
#define PLATFORM_UNCHECKED_READS __attribute__((no_sanitize("address", "hwaddress", "thread")))
#endif

namespace zorvplatform::text {

#if PLATFORM_TEXT_LENGTH_SSE2

// Reads whole aligned blocks of 16 bytes, which never cross a page: the
// bytes after the terminator in its block are read and ignored.
// The offset in bytes of the first zero element (of 1 or 2 bytes: `kWidth`)
// at `text`, which is aligned to its element.
template <int kWidth>
PLATFORM_UNCHECKED_READS inline std::size_t ZeroOffset(const void* text) {
  const auto address = reinterpret_cast<std::uintptr_t>(text);
  const auto* block = reinterpret_cast<const __m128i*>(address & ~std::uintptr_t{15});
  const __m128i zero = _mm_setzero_si128();
  auto zeros = [&zero](const __m128i* at) {
    const __m128i v = _mm_load_si128(at);
    return static_cast<unsigned>(
        _mm_movemask_epi8(kWidth == 1 ? _mm_cmpeq_epi8(v, zero) : _mm_cmpeq_epi16(v, zero)));
  };
  unsigned found = zeros(block) >> (address & 15);
  if (found != 0) return static_cast<std::size_t>(__builtin_ctz(found));
  for (;;) {
    ++block;
    found = zeros(block);
    if (found != 0)
      return reinterpret_cast<std::uintptr_t>(block) - address +
             static_cast<std::size_t>(__builtin_ctz(found));
  }
}

inline std::size_t Length(const char* text) { return ZeroOffset<1>(text); }
inline std::size_t Length(const WCHAR* text) { return ZeroOffset<2>(text) / 2; }

#else

inline std::size_t Length(const char* text) { return std::strlen(text); }
inline std::size_t Length(const WCHAR* text) {
  const WCHAR* end = text;
  while (*end != 0) ++end;
  return static_cast<std::size_t>(end - text);
}

#endif

}  // namespace zorvplatform::text
