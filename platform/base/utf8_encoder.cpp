// Whole UTF-16 texts to UTF-8: the measure and the encoder, with the
// encoder's paths for the processor it runs on (chosen at run time) and the
// scalar twin the tests hold them to.
//
// A surrogate pair becomes one 4-byte sequence. An unpaired surrogate, high
// or low, is encoded on its own as a 3-byte sequence and the unit after it is
// read afresh, so nothing after it is lost. Every path keeps to these rules
// and gives the same bytes.
#include <algorithm>
#include <cstdint>

// x86 builds: the 64-bit ones, and the 32-bit ones whose baseline is SSE2.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && \
    (defined(__GNUC__) || defined(__clang__))
#define PLATFORM_UTF16_SIMD 1
#include <immintrin.h>
#else
#define PLATFORM_UTF16_SIMD 0
#endif

#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"

namespace zorvplatform::utf8 {

namespace {

constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Encodes the unit at text[i] (i < units), with the one after it when the
// two are a surrogate pair, and steps past them; the bytes written.
inline std::size_t EncodeUnit(const char16_t* text, std::size_t& i, std::size_t units, char* out) {
  char32_t unit = text[i++];
  if (IsHighSurrogate(unit) && i < units && IsLowSurrogate(text[i]))
    unit = ((char32_t(text[i++]) - 0xDC00) | ((unit & 0x3FF) << 10)) + 0x10000;
  return EncodeSequence(unit, out);
}

// One unit at a time from text[i]; with kSimd, eight ASCII units at a time
// (SSE2) where they are all ASCII, and where they are not the eight go one
// at a time, so that a text of another script is not checked for ASCII at
// every character. text[i - 1] must not be a high surrogate paired with
// text[i]. Returns the end of the bytes written.
template <bool kSimd>
char* EncodeByUnit(const char16_t* text, std::size_t i, std::size_t units, char* out) {
  while (i < units) {
    std::size_t stop = units;
#if PLATFORM_UTF16_SIMD
    if constexpr (kSimd) {
      if (i + 8 <= units) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                              _mm_setzero_si128())) == 0xFFFF) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(u, u));
          out += 8;
          i += 8;
          continue;
        }
        stop = i + 8;
      }
    }
#endif
    while (i < stop) out += EncodeUnit(text, i, units, out);
  }
  return out;
}

#if PLATFORM_UTF16_SIMD

// How the block encoder packs the bytes of up to eight units. For units
// below U+0800 (`Narrow`, indexed by the bits of the eight units from
// U+0080): each unit's 16-bit lane holds its bytes, first byte lowest. For
// units up to U+FFFF (`Wide`, indexed by the bits of four units from U+0080,
// then those from U+0800 in the high nibble): each unit's 32-bit lane holds
// its three bytes. `shuffle` gathers the bytes each unit takes, `length`
// counts them.
struct PackStep {
  std::uint8_t shuffle[16];
  std::uint8_t length;
};

struct PackSteps {
  PackStep narrow[256];
  PackStep wide[256];
};

constexpr PackSteps MakePackSteps() {
  PackSteps table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    PackStep& narrow = table.narrow[mask];
    unsigned q = 0;
    for (unsigned j = 0; j < 8; ++j) {
      narrow.shuffle[q++] = static_cast<std::uint8_t>(2 * j);
      if (mask >> j & 1) narrow.shuffle[q++] = static_cast<std::uint8_t>(2 * j + 1);
    }
    narrow.length = static_cast<std::uint8_t>(q);
    while (q < 16) narrow.shuffle[q++] = 0x80;

    PackStep& wide = table.wide[mask];
    q = 0;
    for (unsigned j = 0; j < 4; ++j) {
      const unsigned length = 1 + (mask >> j & 1) + (mask >> (j + 4) & 1);
      for (unsigned t = 0; t < length; ++t) wide.shuffle[q++] = static_cast<std::uint8_t>(4 * j + t);
    }
    wide.length = static_cast<std::uint8_t>(q);
    while (q < 16) wide.shuffle[q++] = 0x80;
  }
  return table;
}

constexpr PackSteps kPackSteps = MakePackSteps();

struct BitCounts {
  std::uint8_t of[256];
};

constexpr BitCounts MakeBitCounts() {
  BitCounts table{};
  for (unsigned byte = 1; byte < 256; ++byte)
    table.of[byte] = static_cast<std::uint8_t>(table.of[byte >> 1] + (byte & 1));
  return table;
}

constexpr BitCounts kBitCounts = MakeBitCounts();

// Encodes the eight units u (none a surrogate among the first `count`) to
// `out`, which has room for 28 bytes; `two` and `three` have a bit for each
// unit from U+0080 and from U+0800. The bytes of the first `count` units
// come first; those after them are scratch.
__attribute__((target("ssse3"), always_inline)) inline void EncodeBlock(__m128i u, unsigned two,
                                                                        unsigned three, char* out) {
  const __m128i six_bits = _mm_set1_epi16(0x3F);
  // Lead and first continuation byte of a 2-byte form.
  const __m128i pair_form =
      _mm_or_si128(_mm_or_si128(_mm_srli_epi16(u, 6), _mm_slli_epi16(_mm_and_si128(u, six_bits), 8)),
                   _mm_set1_epi16(static_cast<short>(0x80C0)));
  const __m128i ascii =
      _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
  if (three == 0) {
    const __m128i lanes = _mm_or_si128(_mm_and_si128(ascii, u), _mm_andnot_si128(ascii, pair_form));
    const PackStep& step = kPackSteps.narrow[two];
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(step.shuffle))));
    return;
  }
  // Lead and first continuation byte of a 3-byte form, and the last byte.
  const __m128i triple_form = _mm_or_si128(
      _mm_or_si128(_mm_srli_epi16(u, 12), _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(u, 6), six_bits), 8)),
      _mm_set1_epi16(static_cast<short>(0x80E0)));
  const __m128i last = _mm_or_si128(_mm_and_si128(u, six_bits), _mm_set1_epi16(0x80));
  const __m128i from_800 = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))),
                                           _mm_setzero_si128());  // set: below U+0800
  const __m128i first = _mm_or_si128(
      _mm_and_si128(ascii, u),
      _mm_andnot_si128(
          ascii, _mm_or_si128(_mm_and_si128(from_800, pair_form), _mm_andnot_si128(from_800, triple_form))));
  const PackStep& low = kPackSteps.wide[(two & 0xF) | (three & 0xF) << 4];
  const PackStep& high = kPackSteps.wide[(two >> 4) | (three & 0xF0)];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_shuffle_epi8(_mm_unpacklo_epi16(first, last),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(low.shuffle))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + low.length),
                   _mm_shuffle_epi8(_mm_unpackhi_epi16(first, last),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(high.shuffle))));
}

// The encoder by blocks of eight units (SSSE3): a block of ASCII is packed,
// one of other units below U+0800 is packed from 16-bit lanes, one with
// 3-byte forms from 32-bit lanes. A block is taken up to its first
// surrogate; surrogates go one at a time. A block writes up to 28 bytes and
// every unit takes at least one, so the blocks stop 32 units before the end,
// where the bytes still to come have room for them; the rest go one unit at
// a time.
__attribute__((target("ssse3"))) std::size_t EncodeBlocksSsse3(const char16_t* text, std::size_t units,
                                                               char* out) {
  char* const start = out;
  std::size_t i = 0;
  while (units - i >= 32) {
    // Runs of ASCII, 16 units at a time.
    for (;;) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
      if (_mm_movemask_epi8(
              _mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80))),
                              _mm_setzero_si128())) != 0xFFFF)
        break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
      out += 16;
      i += 16;
      if (units - i < 32) break;
    }
    if (units - i < 32) break;
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i from_80 =
        _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
    const auto two =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(from_80, from_80)) & 0xFF) ^ 0xFF;
    if (two == 0) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(u, u));
      out += 8;
      i += 8;
      continue;
    }
    const __m128i from_800 =
        _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))), _mm_setzero_si128());
    const __m128i surrogate = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xF800))),
                                              _mm_set1_epi16(static_cast<short>(0xD800)));
    const auto three =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(from_800, from_800)) & 0xFF) ^ 0xFF;
    const auto surrogates =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(surrogate, surrogate)) & 0xFF);
    const unsigned count = surrogates == 0 ? 8 : static_cast<unsigned>(__builtin_ctz(surrogates));
    if (count == 0) {
      // A run of surrogates (pairs, most often), one at a time.
      do out += EncodeUnit(text, i, units, out);
      while (i < units && (text[i] & 0xF800) == 0xD800);
      continue;
    }
    EncodeBlock(u, two, three, out);
    const unsigned taken = (1u << count) - 1;
    out += count + kBitCounts.of[two & taken] + kBitCounts.of[three & taken];
    i += count;
  }
  return static_cast<std::size_t>(EncodeByUnit<true>(text, i, units, out) - start);
}

// GCC 12 takes the undefined source operand of its 512-bit intrinsics for
// an uninitialized variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define PLATFORM_UTF16_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt")))

// The encoder by steps of 16 units without a branch per unit (AVX-512 with
// VBMI2): each unit's UTF-8 form is made in a 32-bit lane, a surrogate pair's
// whole in the lane of its high surrogate and nothing in that of its low
// one, and the bytes taken are compressed together. A pair may straddle two
// steps: its low surrogate is then the next step's lane 0, which writes
// nothing. The steps are a fixed 16 units apart, so that the loads never
// wait for the step before. Loads and stores are masked: nothing past
// text[units] is read and nothing past the bytes is written.
PLATFORM_UTF16_AVX512 std::size_t EncodeCompressAvx512(const char16_t* text, std::size_t units, char* out) {
  char* const start = out;
  const __m256i ten_bits = _mm256_set1_epi16(static_cast<short>(0xFC00));
  const __m256i above_7f = _mm256_set1_epi16(static_cast<short>(0xFF80));
  __mmask16 carried = 0;  // lane 0 ends a pair of the step before
  std::size_t i = 0;
  while (i < units) {
    if (carried == 0) {
      // Runs of ASCII, 32 units at a time.
      while (units - i >= 32) {
        const __m512i w = _mm512_loadu_si512(text + i);
        if (_mm512_test_epi16_mask(w, _mm512_set1_epi16(static_cast<short>(0xFF80))) != 0) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(w));
        out += 32;
        i += 32;
      }
      if (i == units) break;
    }
    const std::size_t rest = units - i;
    const auto in =
        static_cast<__mmask16>(rest >= 16 ? 0xFFFFu : _bzhi_u32(0xFFFFu, static_cast<unsigned>(rest)));
    const __m256i v = _mm256_maskz_loadu_epi16(in, text + i);
    const __mmask16 from_80 = _mm256_test_epi16_mask(v, above_7f);
    if (from_80 == 0) {  // ASCII (never when a pair is carried)
      _mm_mask_storeu_epi8(out, in, _mm256_cvtepi16_epi8(v));
      const std::size_t taken = rest >= 16 ? 16 : rest;
      out += taken;
      i += taken;
      continue;
    }
    // The unit after each, as far as the text goes.
    const auto beyond = static_cast<__mmask16>(rest > 16 ? 0xFFFFu : in >> 1);
    const __m256i next = _mm256_maskz_loadu_epi16(beyond, text + i + 1);
    const __mmask16 high =
        _mm256_cmpeq_epi16_mask(_mm256_and_si256(v, ten_bits), _mm256_set1_epi16(static_cast<short>(0xD800)));
    const __mmask16 low_next = _mm256_cmpeq_epi16_mask(_mm256_and_si256(next, ten_bits),
                                                       _mm256_set1_epi16(static_cast<short>(0xDC00)));
    const auto pairs = static_cast<__mmask16>(high & low_next);
    const auto silent = static_cast<__mmask16>(~in | pairs << 1 | carried);  // lanes that write nothing
    carried = static_cast<__mmask16>(pairs >> 15);
    const __mmask16 from_800 = _mm256_test_epi16_mask(v, _mm256_set1_epi16(static_cast<short>(0xF800)));

    const __m512i unit = _mm512_cvtepu16_epi32(v);
    const __m512i cp =
        _mm512_mask_add_epi32(unit, pairs, _mm512_slli_epi32(unit, 10),
                              _mm512_add_epi32(_mm512_cvtepu16_epi32(next), _mm512_set1_epi32(-0x35FDC00)));
    // The four 6-bit groups of the 4-byte form, first byte lowest, with the
    // continuation bytes' marker; a shorter form is its last bytes, the
    // first of which becomes a lead.
    const __m512i groups = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi32(cp, 18),
                        _mm512_and_si512(_mm512_srli_epi32(cp, 4), _mm512_set1_epi32(0x3F00))),
        _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi32(cp, 10), _mm512_set1_epi32(0x3F0000)),
                        _mm512_and_si512(_mm512_slli_epi32(cp, 24), _mm512_set1_epi32(0x3F000000))));
    const __m512i marked = _mm512_or_si512(groups, _mm512_set1_epi32(static_cast<int>(0x80808080)));
    // 32 - 8 * length: 24 for one byte, less 8 for each step up; 32 (nothing)
    // for the low surrogate of a pair and the lanes past the text.
    const __m512i eight = _mm512_set1_epi32(8);
    __m512i shift = _mm512_set1_epi32(24);
    shift = _mm512_mask_sub_epi32(shift, from_80, shift, eight);
    shift = _mm512_mask_sub_epi32(shift, from_800, shift, eight);
    shift = _mm512_mask_sub_epi32(shift, pairs, shift, eight);
    shift = _mm512_mask_mov_epi32(shift, silent, _mm512_set1_epi32(32));
    __m512i lead = _mm512_maskz_mov_epi32(from_80, _mm512_set1_epi32(0x40));
    lead = _mm512_mask_or_epi32(lead, from_800, lead, _mm512_set1_epi32(0x20));
    lead = _mm512_mask_or_epi32(lead, pairs, lead, _mm512_set1_epi32(0x10));
    __m512i bytes = _mm512_or_si512(_mm512_srlv_epi32(marked, shift), lead);
    bytes = _mm512_mask_mov_epi32(bytes, static_cast<__mmask16>(~from_80), unit);
    const __mmask64 used = _mm512_movepi8_mask(_mm512_srlv_epi32(_mm512_set1_epi32(-1), shift));
    const auto length = static_cast<unsigned>(__builtin_popcountll(used));
    _mm512_mask_storeu_epi8(out, (std::uint64_t{1} << length) - 1, _mm512_maskz_compress_epi8(used, bytes));
    out += length;
    i += rest >= 16 ? 16 : rest;
  }
  return static_cast<std::size_t>(out - start);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

}  // namespace

std::size_t Utf8LengthOfUtf16(const char16_t* text, std::size_t units) {
  std::size_t length = units, i = 0;
#if PLATFORM_UTF16_SIMD
  // Eight units a step. A unit's bytes beyond the first are 2 + a + n + 2p,
  // where the masks a (below 0x80), n (below 0x800) and p (a high surrogate
  // before a low one) are -1 where they hold, else 0; their sums stay in
  // 16-bit lanes for 4096 steps (at least -4 a step).
  const __m128i zero = _mm_setzero_si128();
  const __m128i above_7f = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i above_7ff = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i ten_bits = _mm_set1_epi16(static_cast<short>(0xFC00));
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i low = _mm_set1_epi16(static_cast<short>(0xDC00));
  while (i + 8 <= units) {
    const std::size_t steps = std::min<std::size_t>((units - i) / 8, 4096);
    __m128i sum = zero;
    for (std::size_t k = 0; k < steps; ++k, i += 8) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
      const __m128i pair = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(u, ten_bits), high),
                                         _mm_cmpeq_epi16(_mm_and_si128(next, ten_bits), low));
      sum = _mm_add_epi16(sum,
                          _mm_add_epi16(_mm_add_epi16(pair, pair),
                                        _mm_add_epi16(_mm_cmpeq_epi16(_mm_and_si128(u, above_7f), zero),
                                                      _mm_cmpeq_epi16(_mm_and_si128(u, above_7ff), zero))));
    }
    alignas(16) std::int32_t quarters[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(quarters), _mm_madd_epi16(sum, _mm_set1_epi16(1)));
    length += 16 * steps;
    length -= static_cast<std::size_t>(-(quarters[0] + quarters[1] + quarters[2] + quarters[3]));
  }
#endif
  for (; i < units; ++i) {
    const char32_t unit = text[i];
    length += (unit > 0x7F) + (unit > 0x7FF);
    if (IsHighSurrogate(unit) && IsLowSurrogate(text[i + 1])) length -= 2;
  }
  return length;
}

std::size_t EncodeUtf16Text(const char16_t* text, std::size_t units, char* out) {
#if PLATFORM_UTF16_SIMD
  if (HasAvx512()) return EncodeCompressAvx512(text, units, out);
  if (HasSsse3()) return EncodeBlocksSsse3(text, units, out);
#endif
  return static_cast<std::size_t>(EncodeByUnit<true>(text, 0, units, out) - out);
}

std::size_t EncodeUtf16TextByUnit(const char16_t* text, std::size_t units, char* out) {
  return static_cast<std::size_t>(EncodeByUnit<true>(text, 0, units, out) - out);
}

std::size_t EncodeUtf16TextScalar(const char16_t* text, std::size_t units, char* out) {
  return static_cast<std::size_t>(EncodeByUnit<false>(text, 0, units, out) - out);
}

bool EncodeUtf16TextBlocks(const char16_t* text, std::size_t units, char* out, std::size_t& bytes) {
#if PLATFORM_UTF16_SIMD
  if (HasSsse3()) {
    bytes = EncodeBlocksSsse3(text, units, out);
    return true;
  }
#endif
  return false;
}

bool EncodeUtf16TextCompress(const char16_t* text, std::size_t units, char* out, std::size_t& bytes) {
#if PLATFORM_UTF16_SIMD
  if (HasAvx512()) {
    bytes = EncodeCompressAvx512(text, units, out);
    return true;
  }
#endif
  return false;
}

}  // namespace zorvplatform::utf8
