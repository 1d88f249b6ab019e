// Whole UTF-8 texts at once: the strict validation and the UTF-8 to UTF-16
// transcoder, each with its paths for the processor it runs on (chosen at
// run time) and the scalar twins the tests hold them to.
#include <cstdint>
#include <cstring>
#include <string>

// x86 builds: the 64-bit ones, and the 32-bit ones whose baseline is SSE2.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && \
    (defined(__GNUC__) || defined(__clang__))
#define PLATFORM_UTF8_SSSE3 1
#include <immintrin.h>
#else
#define PLATFORM_UTF8_SSSE3 0
#endif

#include "platform/base/little_endian.h"
#include "platform/base/text_length.h"
#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"

namespace zorvplatform::utf8 {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

std::size_t ValidPrefixScalar(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = ValidSequenceLength(s + i, n - i);
    if (length == 0) break;
    i += length;
  }
  return i;
}

namespace {

// Word-wise runs of ASCII, then one sequence at a time.
std::size_t ValidPrefixWords(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  for (;;) {
    while (i + 16 <= n && ((Load64(s + i) | Load64(s + i + 8)) & kHighBits) == 0) i += 16;
    if (i >= n) return n;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = ValidSequenceLength(s + i, n - i);
    if (length == 0) return i;
    i += length;
  }
}

#if PLATFORM_UTF8_SSSE3

// Validates 16 bytes at a time with three nibble lookups (the table method
// of Keiser and Lemire): each byte is classed by its predecessor's high and
// low nibble and its own high nibble, and a continuation byte must follow a
// lead that asks for it. Stops at the first block with a fault; the scalar
// scan then finds the exact prefix from the last character boundary before
// it.
__attribute__((target("ssse3"))) std::size_t VerifiedBlocksSsse3(const unsigned char* s, std::size_t n) {
  constexpr char kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                 kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6;
  constexpr char kTwoConts = static_cast<char>(1 << 7);
  constexpr char kCarry = kTooShort | kTooLong | kTwoConts;
  const __m128i byte1_high =
      _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                    kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                    kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  const __m128i byte1_low =
      _mm_setr_epi8(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                    kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
                    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                    kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000);
  const __m128i byte2_high = _mm_setr_epi8(
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort, kTooShort);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i third_lead = _mm_set1_epi8(static_cast<char>(0xE0 - 0x80));
  const __m128i fourth_lead = _mm_set1_epi8(static_cast<char>(0xF0 - 0x80));
  const __m128i high_bit = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i previous = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // Runs of ASCII go 64 bytes at a time.
    while (i + 80 <= n && _mm_movemask_epi8(previous) == 0) {
      const auto* p = reinterpret_cast<const __m128i*>(s + i);
      __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                 _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
      if (_mm_movemask_epi8(any) != 0) break;
      i += 64;
    }
    __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(input) != 0 || _mm_movemask_epi8(previous) != 0) {
      __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
      __m128i classes = _mm_and_si128(
          _mm_and_si128(_mm_shuffle_epi8(byte1_high, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                        _mm_shuffle_epi8(byte1_low, _mm_and_si128(prev1, nibble))),
          _mm_shuffle_epi8(byte2_high, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
      __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
      __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
      __m128i must_continue = _mm_and_si128(
          _mm_or_si128(_mm_subs_epu8(prev2, third_lead), _mm_subs_epu8(prev3, fourth_lead)), high_bit);
      __m128i error = _mm_xor_si128(must_continue, classes);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) != 0xFFFF) break;
    }
    previous = input;
  }
  return i;
}

#endif

}  // namespace

std::size_t ValidPrefix(const unsigned char* s, std::size_t n) {
#if PLATFORM_UTF8_SSSE3
  if (n >= 32 && HasSsse3()) {
    // The blocks before `verified` hold valid sequences, but the last one
    // may reach into the rest: the scalar scan starts again at its lead.
    std::size_t verified = VerifiedBlocksSsse3(s, n);
    if (verified == 0) return ValidPrefixWords(s, n);
    std::size_t start = verified - 1;
    while (start > 0 && verified - start < 4 && IsContinuation(s[start])) --start;
    return start + ValidPrefixWords(s + start, n - start);
  }
#endif
  return ValidPrefixWords(s, n);
}

#if PLATFORM_UTF8_SSSE3
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
                          __builtin_cpu_supports("bmi2");
  return has;
}
#endif

namespace {

// Widens the 16 bytes at s into o (16 units). Returns 0 when they are all
// ASCII, else a mask whose lowest set bit is the offset of the first byte
// that is not.
template <bool kSimd>
inline unsigned WidenAscii16(const unsigned char* s, char16_t* o) {
#if PLATFORM_UTF8_SSSE3
  if constexpr (kSimd) {  // SSE2: every x86 build has it
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(v));
  }
#endif
  for (int k = 0; k < 16; ++k) o[k] = s[k];
  std::uint64_t low = LoadLittleEndian64(s) & kHighBits, high = LoadLittleEndian64(s + 8) & kHighBits;
  if (low != 0) return 1u << (__builtin_ctzll(low) >> 3);
  if (high != 0) return 1u << (8 + (__builtin_ctzll(high) >> 3));
  return 0;
}

#if PLATFORM_UTF8_SSSE3
// Decodes the run of 2-byte characters at the start of the 16 bytes at s
// (SSE2) into o (8 units written) and returns how many there are; 0 when
// there are fewer than two or one of them is an overlong form.
inline std::size_t TwoByteRun(const unsigned char* s, char16_t* o) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  auto classed = [&](int mask, int value) {
    __m128i bits = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(mask)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_set1_epi8(static_cast<char>(value)))));
  };
  unsigned pairs = classed(0xE0, 0xC0) & classed(0xC0, 0x80) >> 1 & 0x5555;  // lead at 2j, continuation after
  std::size_t count = static_cast<std::size_t>(__builtin_ctz((~pairs & 0x5555) | 0x10000)) / 2;
  if (count < 2) return 0;
  __m128i lead_bits = _mm_and_si128(v, _mm_set1_epi16(0x1F));
  __m128i cont_bits = _mm_and_si128(_mm_srli_epi16(v, 8), _mm_set1_epi16(0x3F));
  __m128i cp = _mm_or_si128(_mm_slli_epi16(lead_bits, 6), cont_bits);
  unsigned overlong = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi16(cp, _mm_set1_epi16(0x80))));
  if ((overlong & ((1u << (2 * count)) - 1)) != 0) return 0;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), cp);
  return count;
}
#endif

// Validates and decodes in one pass, branching per character on its lead
// byte (cheap where the lengths repeat, as in words of one script), ASCII
// runs 16 bytes at a time. Reads only s[0, n); writes at most n units.
template <bool kSimd>
std::size_t DecodeByLead(const unsigned char* s, std::size_t n, char16_t* out) {
  std::size_t i = 0;
  char16_t* o = out;
  while (i < n) {
    unsigned lead = s[i];
    if (lead < 0x80) {
      if (i + 16 <= n) {
        unsigned high;
        while ((high = WidenAscii16<kSimd>(s + i, o)) == 0) {
          i += 16;
          o += 16;
          if (i + 16 > n) break;
        }
        if (high != 0) {
          std::size_t ascii = static_cast<std::size_t>(__builtin_ctz(high));
          i += ascii;
          o += ascii;
        }
      } else {
        *o++ = static_cast<char16_t>(lead);
        ++i;
      }
      continue;
    }
    if (lead < 0xE0) {
#if PLATFORM_UTF8_SSSE3
      if constexpr (kSimd) {
        if (n - i >= 16) {
          std::size_t taken = TwoByteRun(s + i, o);
          if (taken != 0) {
            i += 2 * taken;
            o += taken;
            continue;
          }
        }
      }
#endif
      if (lead < 0xC2 || n - i < 2) break;
      unsigned c1 = s[i + 1] ^ 0x80u;
      if (c1 >= 0x40) break;
      *o++ = static_cast<char16_t>((lead & 0x1F) << 6 | c1);
      i += 2;
      continue;
    }
    if (lead < 0xF0) {
      if (n - i < 3) break;
      unsigned c1 = s[i + 1] ^ 0x80u, c2 = s[i + 2] ^ 0x80u;
      unsigned cp = (lead & 0x0F) << 12 | c1 << 6 | c2;
      if ((c1 | c2) >= 0x40 || cp < 0x800 || cp - 0xD800 < 0x800) break;
      *o++ = static_cast<char16_t>(cp);
      i += 3;
      continue;
    }
    if (lead > 0xF4 || n - i < 4) break;
    unsigned c1 = s[i + 1] ^ 0x80u, c2 = s[i + 2] ^ 0x80u, c3 = s[i + 3] ^ 0x80u;
    unsigned cp = (lead & 0x07) << 18 | c1 << 12 | c2 << 6 | c3;
    if ((c1 | c2 | c3) >= 0x40 || cp < 0x10000 || cp > 0x10FFFF) break;
    o[0] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
    o[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    o += 2;
    i += 4;
  }
  return static_cast<std::size_t>(o - out);
}

// Converts the strictly valid character at s[i] (i < n) to o and steps past
// it; false when there is none.
inline bool DecodeOne(const unsigned char* s, std::size_t& i, std::size_t n, char16_t*& o) {
  char32_t cp;
  std::size_t length = DecodeSequence(s + i, n - i, cp);
  if (length == 0) return false;
  o += EncodeUtf16(cp, o);
  i += length;
  return true;
}

#if PLATFORM_UTF8_SSSE3

// How the block transcoder takes the characters that begin a block of 16
// bytes, for each pattern of character starts among bytes 1 to 12 (bit k-1
// set: byte k is not a continuation byte). The characters taken end at a
// start within the first 13 bytes, so each is known whole. `shuffle` gathers
// their bytes, last byte lowest: into 16-bit lanes (up to 8 characters of 1
// or 2 bytes) or, when that takes fewer, into 32-bit lanes (up to 4
// characters of 1 to 4 bytes). `consumed` 0: the first character is longer
// than 4 bytes, which the scalar path rejects.
struct BlockStep {
  std::uint8_t shuffle[16];
  std::uint16_t lanes;  // movemask bits of the lanes taken
  std::uint8_t consumed;
  std::uint8_t count;
  std::uint8_t wide;
};

struct BlockSteps {
  BlockStep step[4096];
};

constexpr BlockSteps MakeBlockSteps() {
  BlockSteps table{};
  for (unsigned mask = 0; mask < 4096; ++mask) {
    unsigned starts[14] = {}, count = 0;
    starts[count++] = 0;
    for (unsigned k = 1; k <= 12; ++k)
      if (mask >> (k - 1) & 1) starts[count++] = k;
    unsigned chars = count - 1;  // characters known whole
    auto length = [&](unsigned c) { return starts[c + 1] - starts[c]; };
    unsigned narrow = 0, wide = 0;
    while (narrow < chars && narrow < 8 && length(narrow) <= 2) ++narrow;
    while (wide < chars && wide < 4 && length(wide) <= 4) ++wide;
    BlockStep& step = table.step[mask];
    for (auto& b : step.shuffle) b = 0x80;
    bool use_wide = wide > narrow;
    unsigned taken = use_wide ? wide : narrow, lane = use_wide ? 4 : 2;
    for (unsigned c = 0; c < taken; ++c)
      for (unsigned t = 0; t < length(c); ++t)
        step.shuffle[c * lane + t] = static_cast<std::uint8_t>(starts[c] + length(c) - 1 - t);
    step.consumed = static_cast<std::uint8_t>(starts[taken]);
    step.count = static_cast<std::uint8_t>(taken);
    step.wide = use_wide;
    step.lanes = static_cast<std::uint16_t>((1u << (taken * lane)) - 1);
  }
  return table;
}

constexpr BlockSteps kBlockSteps = MakeBlockSteps();

// Byte shuffles that pack four 32-bit lanes of UTF-16 into units: two bytes
// of each lane, four of those whose bit is set in the index (surrogate
// pairs).
struct PackSteps {
  std::uint8_t shuffle[16][16];
  std::uint8_t pairs[16];  // bits set in the index (no popcnt instruction assumed)
};

constexpr PackSteps MakePackSteps() {
  PackSteps table{};
  for (unsigned pairs = 0; pairs < 16; ++pairs) {
    unsigned q = 0;
    table.pairs[pairs] =
        static_cast<std::uint8_t>((pairs & 1) + (pairs >> 1 & 1) + (pairs >> 2 & 1) + (pairs >> 3));
    for (unsigned lane = 0; lane < 4; ++lane)
      for (unsigned t = 0; t < (pairs >> lane & 1 ? 4u : 2u); ++t)
        table.shuffle[pairs][q++] = static_cast<std::uint8_t>(lane * 4 + t);
    while (q < 16) table.shuffle[pairs][q++] = 0x80;
  }
  return table;
}

constexpr PackSteps kPackSteps = MakePackSteps();

// Converts the characters at the start of the 16 bytes v as one BlockStep,
// adds the bytes taken to `taken` and moves o past the units. Writes 8 units
// at o, never more units than the bytes taken. False, with nothing taken,
// when a character among them is not strictly valid or its shape is not in
// the table: the scalar path decides.
__attribute__((target("ssse3"), always_inline)) inline bool DecodeBlock(__m128i v, std::size_t& taken,
                                                                        char16_t*& o) {
  unsigned continuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
  if (continuation & 1) return false;
  const BlockStep& step = kBlockSteps.step[(~continuation >> 1) & 0xFFF];
  if (step.consumed == 0) return false;
  // Payload bits of each byte by its high nibble (a lead 0xF8-0xFF keeps a
  // bit that puts it out of range), and a tag saying how long the sequence
  // is that the byte leads: 1, 2, 4, 8 for 1 to 4 bytes, 0 for continuation.
  const __m128i payload_mask = _mm_setr_epi8(0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x3F, 0x3F, 0x3F,
                                             0x3F, 0x1F, 0x1F, 0x0F, 0x0F);
  const __m128i lead_tags = _mm_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2, 2, 4, 8);
  __m128i nibbles = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
  __m128i payload = _mm_and_si128(v, _mm_shuffle_epi8(payload_mask, nibbles));
  __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step.shuffle));
  __m128i bytes = _mm_shuffle_epi8(payload, shuffle);
  // A lane's lead tag lands in the byte of the lane's length: it matches
  // the tag the code point's shortest form asks for only when the lead
  // announced that length and the form is not overlong.
  __m128i tags = _mm_shuffle_epi8(_mm_shuffle_epi8(lead_tags, nibbles), shuffle);
  __m128i pieces = _mm_maddubs_epi16(bytes, _mm_set1_epi16(0x4001));  // low byte + 64 * high byte
  // Both lane widths are worked out and one is kept: in text that changes
  // script often, a branch on the width would be mispredicted half the time.
  __m128i two16 = _mm_cmpgt_epi16(pieces, _mm_set1_epi16(0x7F));
  __m128i expected16 = _mm_add_epi16(_mm_set1_epi16(1), _mm_and_si128(two16, _mm_set1_epi16(0x1FF)));
  unsigned good16 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(tags, expected16)));
  __m128i cp = _mm_madd_epi16(pieces, _mm_set1_epi32(0x10000001));  // low piece + 4096 * high piece
  __m128i two = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0x7F));
  __m128i three = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0x7FF));
  __m128i four = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0xFFFF));
  __m128i expected =
      _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(1), _mm_and_si128(two, _mm_set1_epi32(0x200 - 1))),
                    _mm_add_epi32(_mm_and_si128(three, _mm_set1_epi32(0x40000 - 0x200)),
                                  _mm_and_si128(four, _mm_set1_epi32(0x8000000 - 0x40000))));
  __m128i surrogate = _mm_cmpeq_epi32(_mm_and_si128(cp, _mm_set1_epi32(static_cast<int>(0xFFFFF800))),
                                      _mm_set1_epi32(0xD800));
  __m128i too_large = _mm_cmpgt_epi32(cp, _mm_set1_epi32(0x10FFFF));
  unsigned good32 = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_andnot_si128(_mm_or_si128(surrogate, too_large), _mm_cmpeq_epi32(tags, expected))));
  unsigned wide = 0u - step.wide;  // all ones for 32-bit lanes
  unsigned good = (good32 & wide) | (good16 & ~wide);
  if ((good & step.lanes) != step.lanes) return false;
  unsigned pairs =
      static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(four))) & ((1u << step.count) - 1) & wide;
  __m128i offset = _mm_sub_epi32(cp, _mm_set1_epi32(0x10000));
  __m128i pair = _mm_or_si128(
      _mm_or_si128(_mm_srli_epi32(offset, 10), _mm_set1_epi32(0xD800)),
      _mm_slli_epi32(_mm_or_si128(_mm_and_si128(offset, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0xDC00)), 16));
  __m128i units = _mm_or_si128(_mm_and_si128(four, pair), _mm_andnot_si128(four, cp));
  units =
      _mm_shuffle_epi8(units, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackSteps.shuffle[pairs])));
  __m128i keep_wide = _mm_set1_epi32(static_cast<int>(wide));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                   _mm_or_si128(_mm_and_si128(keep_wide, units), _mm_andnot_si128(keep_wide, pieces)));
  o += step.count + kPackSteps.pairs[pairs];
  taken += step.consumed;
  return true;
}

// DecodeByLead by blocks of 16 bytes (DecodeBlock), one character by the
// scalar path where a block cannot be taken. Needs n >= 16; reads only
// s[0, n).
__attribute__((target("ssse3"))) std::size_t DecodeBlocksSsse3(const unsigned char* s, std::size_t n,
                                                               char16_t* out) {
  std::size_t i = 0;
  char16_t* o = out;
  while (i + 16 <= n) {
    // Runs of ASCII without waiting on their length.
    for (;;) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      if (_mm_movemask_epi8(v) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
      i += 16;
      o += 16;
      if (i + 16 > n) break;
    }
    if (i + 16 > n) break;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (!DecodeBlock(v, i, o) && !DecodeOne(s, i, n, o)) return static_cast<std::size_t>(o - out);
  }
  // The last bytes: `last` holds the last 16, shifted down to s[i] with
  // zeros past n (ASCII characters whose units are taken back).
  if (n - i >= 8) {
    alignas(16) static constexpr unsigned char kShift[32] = {
        0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
        0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    std::size_t base = n - 16;
    __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base));
    while (i + 8 <= n) {
      __m128i v =
          _mm_shuffle_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShift + (i - base))));
      if (!DecodeBlock(v, i, o) && !DecodeOne(s, i, n, o)) return static_cast<std::size_t>(o - out);
    }
    if (i > n) {
      o -= i - n;
      i = n;
    }
  }
  return static_cast<std::size_t>(o - out) + DecodeByLead<false>(s + i, n - i, o);
}

#define PLATFORM_UTF8_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))

PLATFORM_UTF8_AVX512 inline std::uint64_t BytesEqual(__m512i v, int byte) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(byte)));
}

PLATFORM_UTF8_AVX512 inline std::uint64_t BytesBelow(__m512i v, int byte) {
  return _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(byte)));
}

// The 32 bytes at p whose bits are set in `mask` (zeros for the others), in
// 16-bit lanes.
PLATFORM_UTF8_AVX512 inline __m512i WidenBytes(const unsigned char* p, std::uint64_t mask) {
  return _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(static_cast<__mmask32>(mask), p));
}

// The transcoder by windows of 64 bytes, loaded with masks so that nothing
// past s[n) is read, without a branch per character: the characters that
// start in the first 32 bytes are checked and converted at once, one 16-bit
// lane per byte, and packed. Runs of 64 ASCII bytes are widened whole.
PLATFORM_UTF8_AVX512 std::size_t DecodeWindowsAvx512(const unsigned char* s, std::size_t n, char16_t* out) {
  const __m512i byte_c0 = _mm512_set1_epi8(static_cast<char>(0xC0));
  const __m512i byte_e0 = _mm512_set1_epi8(static_cast<char>(0xE0));
  const __m512i byte_f0 = _mm512_set1_epi8(static_cast<char>(0xF0));
  const __m512i byte_f8 = _mm512_set1_epi8(static_cast<char>(0xF8));
  const __m512i byte_80 = _mm512_set1_epi8(static_cast<char>(0x80));
  const __m512i six_bits = _mm512_set1_epi16(0x3F);
  // Lane j takes lane j - 1 (lane 0 takes lane 0, never kept).
  const __m512i previous_lane = _mm512_set_epi16(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                                 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0);
  std::size_t i = 0;
  char16_t* o = out;
  while (i < n) {
    const std::size_t left = n - i;
    const __mmask64 in = left >= 64 ? ~0ull : (1ull << left) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(in, s + i);
    const std::uint64_t high = _mm512_movepi8_mask(v);
    if (high == 0) {
      const std::size_t taken = left >= 64 ? 64 : left;
      _mm512_mask_storeu_epi16(o, static_cast<__mmask32>(in), WidenBytes(s + i, in));
      _mm512_mask_storeu_epi16(o + 32, static_cast<__mmask32>(in >> 32), WidenBytes(s + i + 32, in >> 32));
      o += taken;
      i += taken;
      continue;
    }
    const std::uint64_t lead2 = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, byte_e0), byte_c0);
    const std::uint64_t lead3 = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, byte_f0), byte_e0);
    const std::uint64_t lead4 = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, byte_f8), byte_f0);
    // Character starts: every byte but the continuation bytes that the lead
    // before them announces. A stray continuation byte (also one at the
    // start of the window) is a character of its own, and a bad one. Bytes
    // past the text are zeros: starts.
    const std::uint64_t continuation = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, byte_c0), byte_80);
    const std::uint64_t announced = (lead2 | lead3 | lead4) << 1 | (lead3 | lead4) << 2 | lead4 << 3;
    const std::uint64_t starts = ~(continuation & announced) | 1;
    // A lead announcing L bytes is followed by L - 1 continuation bytes and
    // then a start.
    const std::uint64_t s1 = starts >> 1, s2 = starts >> 2, s3 = starts >> 3, s4 = starts >> 4;
    const std::uint64_t whole =
        (~high) | (lead2 & ~s1 & s2) | (lead3 & ~s1 & ~s2 & s3) | (lead4 & ~s1 & ~s2 & ~s3 & s4);
    const __m512i next = _mm512_maskz_loadu_epi8(in >> 1, s + i + 1);
    // Overlong forms, surrogates and values beyond U+10FFFF, by the lead and
    // the byte after it.
    const std::uint64_t out_of_range =
        _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(static_cast<char>(0xFE))), byte_c0) |
        (BytesEqual(v, 0xE0) & BytesBelow(next, 0xA0)) | (BytesEqual(v, 0xED) & ~BytesBelow(next, 0xA0)) |
        (BytesEqual(v, 0xF0) & BytesBelow(next, 0x90)) | (BytesEqual(v, 0xF4) & ~BytesBelow(next, 0x90)) |
        _mm512_cmpgt_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(0xF4)));
    // The characters of this window: those starting in its first 32 bytes
    // within the text, but a 4-byte one at byte 31, whose second unit would
    // fall outside the lanes.
    std::uint64_t chars = starts & in & 0xFFFFFFFFu & ~(lead4 & (1ull << 31));
    const std::uint64_t bad = chars & (~whole | out_of_range);
    if (bad != 0) chars &= (bad & (0 - bad)) - 1;  // those before the first fault
    // One 16-bit lane per byte: the unit of the character starting there, or
    // for a 4-byte character its high surrogate, its low one in the next lane.
    const __m512i b0 = WidenBytes(s + i, in);
    const __m512i b1 = _mm512_and_si512(WidenBytes(s + i + 1, in >> 1), six_bits);
    const __m512i b2 = _mm512_and_si512(WidenBytes(s + i + 2, in >> 2), six_bits);
    const __m512i b3 = _mm512_and_si512(WidenBytes(s + i + 3, in >> 3), six_bits);
    const __m512i two =
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x1F)), 6), b1);
    const __m512i three =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(b0, 12), _mm512_slli_epi16(b1, 6)), b2);
    const __m512i high_unit = _mm512_add_epi16(
        _mm512_set1_epi16(static_cast<short>(0xD7C0)),
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b0, _mm512_set1_epi16(0x07)), 8),
                                        _mm512_slli_epi16(b1, 2)),
                        _mm512_srli_epi16(b2, 4)));
    const __m512i low_unit = _mm512_or_si512(
        _mm512_set1_epi16(static_cast<short>(0xDC00)),
        _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(b2, _mm512_set1_epi16(0x0F)), 6), b3));
    const auto pairs = static_cast<__mmask32>(chars & lead4);
    __m512i units = _mm512_mask_mov_epi16(b0, static_cast<__mmask32>(lead2), two);
    units = _mm512_mask_mov_epi16(units, static_cast<__mmask32>(lead3), three);
    units = _mm512_mask_mov_epi16(units, pairs, high_unit);
    units = _mm512_mask_mov_epi16(units, static_cast<__mmask32>(pairs << 1),
                                  _mm512_permutexvar_epi16(previous_lane, low_unit));
    const auto keep = static_cast<__mmask32>(chars | static_cast<std::uint64_t>(pairs) << 1);
    const unsigned count = static_cast<unsigned>(__builtin_popcount(keep));
    _mm512_mask_storeu_epi16(o, _bzhi_u32(~0u, count), _mm512_maskz_compress_epi16(keep, units));
    o += count;
    if (bad != 0) break;
    // On at the first start after the last character taken.
    const unsigned last = 63 - static_cast<unsigned>(__builtin_clzll(chars));
    i += static_cast<std::size_t>(__builtin_ctzll(starts >> last >> 1)) + last + 1;
  }
  return static_cast<std::size_t>(o - out);
}

// The same for texts of at most 16 bytes, in one step and without a loop:
// one 16-bit lane per byte in a 256-bit register. The low surrogate of a
// 4-byte character is formed in the lane after its lead from the bytes two
// and three after that lane, so no lanes move before the compression. The
// forms out of range are found from the values: an overlong 2- or 3-byte
// form is below 0x80 or 0x800, a 3-byte one in 0xD800-0xDFFF is a surrogate,
// and a 4-byte one is in range exactly when its high surrogate is one
// (0xD800-0xDBFF); its lead's low four bits enter that unit, so a lead
// 0xF5-0xFF taken for one of four bytes gives no high surrogate either.

// Bytes 0x80-0xBF are the signed bytes below -64.
PLATFORM_UTF8_AVX512 inline __mmask16 ContinuationBytes(__m128i v) {
  return _mm_cmplt_epi8_mask(v, _mm_set1_epi8(-64));
}

PLATFORM_UTF8_AVX512 inline __mmask16 BytesFrom(__m128i v, int byte) {
  return _mm_cmpge_epu8_mask(v, _mm_set1_epi8(static_cast<char>(byte)));
}

// Lane j of each: what a character starting at byte j of v would be.
struct ShortLanes {
  __m256i one, two, three, high_unit, low_unit;  // low_unit: in the lane after the lead
};

PLATFORM_UTF8_AVX512 inline ShortLanes WidenShort(__m128i v) {
  const __m256i six_bits = _mm256_set1_epi16(0x3F);
  const __m256i b0 = _mm256_cvtepu8_epi16(v);
  const __m256i b1 = _mm256_and_si256(_mm256_cvtepu8_epi16(_mm_bsrli_si128(v, 1)), six_bits);
  const __m256i b2 = _mm256_and_si256(_mm256_cvtepu8_epi16(_mm_bsrli_si128(v, 2)), six_bits);
  ShortLanes lanes;
  lanes.one = b0;
  lanes.two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6), b1);
  lanes.three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(b1, 6)), b2);
  lanes.high_unit = _mm256_add_epi16(
      _mm256_set1_epi16(static_cast<short>(0xD7C0)),
      _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x0F)), 8),
                                      _mm256_slli_epi16(b1, 2)),
                      _mm256_srli_epi16(b2, 4)));
  // In the lane after a lead of four bytes: its bytes two and three are this
  // lane's bytes one and two.
  lanes.low_unit = _mm256_or_si256(
      _mm256_set1_epi16(static_cast<short>(0xDC00)),
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b1, _mm256_set1_epi16(0x0F)), 6), b2));
  return lanes;
}

// The leads whose characters are out of range.
PLATFORM_UTF8_AVX512 inline __mmask16 OutOfRange(const ShortLanes& lanes, __mmask16 lead2, __mmask16 lead3,
                                                 __mmask16 lead4) {
  const __m256i surrogate_bits = _mm256_set1_epi16(static_cast<short>(0xD800));
  return _mm256_mask_cmplt_epu16_mask(lead2, lanes.two, _mm256_set1_epi16(0x80)) |
         _mm256_mask_cmplt_epu16_mask(lead3, lanes.three, _mm256_set1_epi16(0x800)) |
         _mm256_mask_cmpeq_epi16_mask(
             lead3, _mm256_and_si256(lanes.three, _mm256_set1_epi16(static_cast<short>(0xF800))),
             surrogate_bits) |
         _mm256_mask_cmpneq_epi16_mask(
             lead4, _mm256_and_si256(lanes.high_unit, _mm256_set1_epi16(static_cast<short>(0xFC00))),
             surrogate_bits);
}

// Writes the units of the characters starting at the bytes in `chars`, of
// which those in `pairs` take four bytes, at out; their number.
PLATFORM_UTF8_AVX512 inline std::size_t StoreShort(const ShortLanes& lanes, __mmask16 lead2, __mmask16 lead3,
                                                   __mmask16 chars, __mmask16 pairs, char16_t* out) {
  __m256i units = _mm256_mask_mov_epi16(lanes.one, lead2, lanes.two);
  units = _mm256_mask_mov_epi16(units, lead3, lanes.three);
  units = _mm256_mask_mov_epi16(units, pairs, lanes.high_unit);
  const auto seconds = static_cast<__mmask16>(pairs << 1);
  units = _mm256_mask_mov_epi16(units, seconds, lanes.low_unit);
  const auto keep = static_cast<__mmask16>(chars | seconds);
  const unsigned count = static_cast<unsigned>(__builtin_popcount(keep));
  _mm256_mask_storeu_epi16(out, static_cast<__mmask16>(_bzhi_u32(0xFFFFu, count)),
                           _mm256_maskz_compress_epi16(keep, units));
  return count;
}

// The valid prefix of any n <= 16 bytes: the characters before the first
// fault.
PLATFORM_UTF8_AVX512 inline std::size_t DecodeShortAvx512(const unsigned char* s, std::size_t n,
                                                          char16_t* out) {
  const auto in = static_cast<__mmask16>(_bzhi_u32(0xFFFFu, static_cast<unsigned>(n)));
  const __m128i v = _mm_maskz_loadu_epi8(in, s);
  const std::uint32_t continuation = ContinuationBytes(v);
  const std::uint32_t from_c0 = BytesFrom(v, 0xC0), from_e0 = BytesFrom(v, 0xE0);
  const std::uint32_t from_f0 = BytesFrom(v, 0xF0), from_f8 = BytesFrom(v, 0xF8);
  const std::uint32_t lead2 = from_c0 & ~from_e0, lead3 = from_e0 & ~from_f0, lead4 = from_f0 & ~from_f8;
  const std::uint32_t announced = (lead2 | lead3 | lead4) << 1 | (lead3 | lead4) << 2 | lead4 << 3;
  // Bytes past the text (zeros, and everything past the 16) are starts.
  const std::uint32_t starts = ~(continuation & announced) | 1;
  const std::uint32_t s1 = starts >> 1, s2 = starts >> 2, s3 = starts >> 3, s4 = starts >> 4;
  // ASCII, and leads followed by the continuation bytes they announce.
  const std::uint32_t whole = (~(continuation | from_c0)) | (lead2 & ~s1 & s2) | (lead3 & ~s1 & ~s2 & s3) |
                              (lead4 & ~s1 & ~s2 & ~s3 & s4);
  const ShortLanes lanes = WidenShort(v);
  const std::uint32_t out_of_range = OutOfRange(lanes, static_cast<__mmask16>(lead2),
                                                static_cast<__mmask16>(lead3), static_cast<__mmask16>(lead4));
  std::uint32_t chars = starts & in;
  const std::uint32_t bad = chars & (~whole | out_of_range);
  chars &= (bad & (0 - bad)) - 1;  // those before the first fault (all when there is none)
  return StoreShort(lanes, static_cast<__mmask16>(lead2), static_cast<__mmask16>(lead3),
                    static_cast<__mmask16>(chars), static_cast<__mmask16>(chars & lead4), out);
}

// The same for texts that are valid throughout, in fewer steps: SIZE_MAX,
// and nothing written, when the n <= 16 bytes at s are not (their valid
// prefix is then DecodeShortAvx512's to find). They are when the
// continuation bytes are exactly those the leads announce and every
// character is in range; every byte from 0xF0 up is taken for a lead of four
// bytes, and one from 0xF5 is then out of range.
PLATFORM_UTF8_AVX512 inline std::size_t DecodeShortValidAvx512(const unsigned char* s, std::size_t n,
                                                               char16_t* out) {
  const auto in = static_cast<__mmask16>(_bzhi_u32(0xFFFFu, static_cast<unsigned>(n)));
  const __m128i v = _mm_maskz_loadu_epi8(in, s);
  const __mmask16 continuation = ContinuationBytes(v);
  const __mmask16 from_c0 = BytesFrom(v, 0xC0), from_e0 = BytesFrom(v, 0xE0), from_f0 = BytesFrom(v, 0xF0);
  // A lead announcing bytes past the text asks for continuation bytes in
  // lanes beyond n, which hold none.
  const std::uint32_t announced = static_cast<std::uint32_t>(from_c0) << 1 |
                                  static_cast<std::uint32_t>(from_e0) << 2 |
                                  static_cast<std::uint32_t>(from_f0) << 3;
  const __mmask16 lead2 = _kandn_mask16(from_e0, from_c0);
  const __mmask16 lead3 = _kandn_mask16(from_f0, from_e0);
  const ShortLanes lanes = WidenShort(v);
  if ((announced ^ continuation) != 0 || OutOfRange(lanes, lead2, lead3, from_f0) != 0) return SIZE_MAX;
  return StoreShort(lanes, lead2, lead3, static_cast<__mmask16>(in & ~continuation), from_f0, out);
}

// DecodeShortAvx512, by the shorter way when the text is valid.
PLATFORM_UTF8_AVX512 inline std::size_t DecodeShort(const unsigned char* s, std::size_t n, char16_t* out) {
  const std::size_t count = DecodeShortValidAvx512(s, n, out);
  return count != SIZE_MAX ? count : DecodeShortAvx512(s, n, out);
}

// The length of the zero-terminated `text` when its terminator is among its
// first 32 bytes, found by one load; SIZE_MAX otherwise. The load is masked
// to the memory page of text[0]: bytes past the terminator in that page are
// read (and ignored), never a byte of another page, so it cannot fault.
// It and its callers are kept from the sanitizers (PLATFORM_UNCHECKED_READS).
PLATFORM_UNCHECKED_READS PLATFORM_UTF8_AVX512 inline std::size_t ShortTextLength(const char* text) {
  constexpr std::uintptr_t kPage = 4096;  // the smallest page size of x86
  const std::uintptr_t to_page_end = kPage - (reinterpret_cast<std::uintptr_t>(text) & (kPage - 1));
  const auto readable =
      static_cast<__mmask32>(to_page_end >= 32 ? ~0u : _bzhi_u32(~0u, static_cast<unsigned>(to_page_end)));
  const __m256i v = _mm256_maskz_loadu_epi8(readable, text);
  const unsigned zeros = _mm256_mask_cmpeq_epi8_mask(readable, v, _mm256_setzero_si256());
  return zeros != 0 ? static_cast<std::size_t>(__builtin_ctz(zeros)) : SIZE_MAX;
}

// ValidPrefixToUtf16 of the n <= 16 bytes at s, in one step. The string is
// made at a fixed size, which the conversion never exceeds, so that making
// it waits neither for the length nor for the conversion.
PLATFORM_UTF8_AVX512 inline std::u16string ShortToWide(const unsigned char* s, std::size_t n) {
  std::u16string wide(16, u'\0');
  wide.resize(DecodeShort(s, n, wide.data()));
  return wide;
}

// Whether DecodeValidPrefix takes n bytes in one step, without a branch per
// character.
bool DecodesInOneStep(std::size_t n) { return n <= 16 && HasAvx512(); }

#endif

}  // namespace

std::size_t DecodeValidPrefix(const unsigned char* s, std::size_t n, char16_t* out) {
#if PLATFORM_UTF8_SSSE3
  // Below 32 bytes the lead-byte path is as fast as either (measured on
  // texts of 16 and 24 bytes).
  if (n >= 32) {
    if (HasAvx512()) return DecodeWindowsAvx512(s, n, out);
    if (HasSsse3()) return DecodeBlocksSsse3(s, n, out);
  } else if (DecodesInOneStep(n)) {
    return DecodeShort(s, n, out);
  }
#endif
  return DecodeByLead<true>(s, n, out);
}

bool DecodeValidPrefixBlocks(const unsigned char* s, std::size_t n, char16_t* out, std::size_t& units) {
#if PLATFORM_UTF8_SSSE3
  if (n >= 16 && HasSsse3()) {
    units = DecodeBlocksSsse3(s, n, out);
    return true;
  }
#endif
  return false;
}

bool DecodeValidPrefixWindows(const unsigned char* s, std::size_t n, char16_t* out, std::size_t& units) {
#if PLATFORM_UTF8_SSSE3
  if (HasAvx512()) {
    units = DecodeWindowsAvx512(s, n, out);
    return true;
  }
#endif
  return false;
}

std::size_t DecodeValidPrefixByLead(const unsigned char* s, std::size_t n, char16_t* out) {
  return DecodeByLead<true>(s, n, out);
}

std::size_t DecodeValidPrefixScalar(const unsigned char* s, std::size_t n, char16_t* out) {
  return DecodeByLead<false>(s, n, out);
}

namespace {

// ValidPrefixToUtf16 of the n bytes at s.
std::u16string ToUtf16Of(const unsigned char* s, std::size_t n) {
  // A short text may fit in the string's own storage (7 units), so it is
  // converted through a buffer on the stack. A longer valid text never fits,
  // and is converted where it ends up.
  if (n <= kShortText) {
    char16_t buffer[kShortText];
    return std::u16string(buffer, DecodeValidPrefix(s, n, buffer));
  }
  std::u16string wide(n, u'\0');
  wide.resize(DecodeValidPrefix(s, n, wide.data()));
  return wide;
}

#if PLATFORM_UTF8_SSSE3

// ValidPrefixToUtf16 where the processor has AVX-512: a text of at most 16
// bytes is measured and converted in one step each, without a call but the
// allocation.
PLATFORM_UTF8_AVX512 std::u16string ToUtf16Avx512(const char* text) {
  auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t n = ShortTextLength(text);
  if (n <= 16) return ShortToWide(s, n);
  return ToUtf16Of(s, n != SIZE_MAX ? n : text::Length(text));
}

#endif

}  // namespace

std::u16string ValidPrefixToUtf16(const char* text) {
#if PLATFORM_UTF8_SSSE3
  if (HasAvx512()) return ToUtf16Avx512(text);
#endif
  return ToUtf16Of(reinterpret_cast<const unsigned char*>(text), text::Length(text));
}

}  // namespace zorvplatform::utf8
