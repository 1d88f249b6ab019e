// The UTF-8 kernels' other paths, for their twin tests and the fuzzer, and
// the processor check their callers share.
#pragma once

#include <cstddef>

namespace zorvplatform::utf8 {

// ValidPrefix one byte at a time, without the word-wise ASCII run; the
// reference the fast path is tested against.
std::size_t ValidPrefixScalar(const unsigned char* s, std::size_t n);

// Inputs up to this many bytes are converted through a buffer on the stack
// (the result may fit in the string's own storage); longer ones in place.
inline constexpr std::size_t kShortText = 32;

// DecodeValidPrefix without SIMD instructions; the same results.
std::size_t DecodeValidPrefixScalar(const unsigned char* s, std::size_t n, char16_t* out);

// The path DecodeValidPrefix takes on processors without SSSE3 (SSE2 runs of
// ASCII and of 2-byte characters on x86); the same results.
std::size_t DecodeValidPrefixByLead(const unsigned char* s, std::size_t n, char16_t* out);

// Processors with SSSE3. x86 builds only.
bool HasSsse3();

// Processors with AVX-512 and its byte and word compression (VBMI2), and
// with BMI2: those that run them at full clock speed. x86 builds only.
bool HasAvx512();

// The paths DecodeValidPrefix takes on processors with SSSE3 (blocks of 16
// bytes; n >= 16) and with AVX-512 (windows of 64 bytes), for the twin tests:
// the same results in `units`, or false where the processor lacks the
// instructions.
bool DecodeValidPrefixBlocks(const unsigned char* s, std::size_t n, char16_t* out, std::size_t& units);
bool DecodeValidPrefixWindows(const unsigned char* s, std::size_t n, char16_t* out, std::size_t& units);

// EncodeUtf16Text one unit at a time, without SIMD instructions; the
// reference the other paths are tested against.
std::size_t EncodeUtf16TextScalar(const char16_t* text, std::size_t units, char* out);

// The path EncodeUtf16Text takes on processors without SSSE3 (SSE2 runs of
// ASCII on x86); the same results.
std::size_t EncodeUtf16TextByUnit(const char16_t* text, std::size_t units, char* out);

// The paths EncodeUtf16Text takes on processors with SSSE3 (blocks of 8
// units) and with AVX-512 (steps of 16 units, compressed), for
// the twin tests: the same results in `bytes`, or false where the processor
// lacks the instructions.
bool EncodeUtf16TextBlocks(const char16_t* text, std::size_t units, char* out, std::size_t& bytes);
bool EncodeUtf16TextCompress(const char16_t* text, std::size_t units, char* out, std::size_t& bytes);

}  // namespace zorvplatform::utf8
