// CUtf8String case operations and comparisons over the Unicode 9.0 simple
// case mappings.
#include <algorithm>
#include <cstring>
#include <string>

// x86 builds: the 64-bit ones, and the 32-bit ones whose baseline is SSE2.
#if (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))) && \
    (defined(__GNUC__) || defined(__clang__))
#define PLATFORM_CASE_AVX512 1
#include <immintrin.h>
#else
#define PLATFORM_CASE_AVX512 0
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#endif

#include "libplatform/utf8_string.h"
#include "platform/base/little_endian.h"
#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"
#include "platform/text/case_tables.h"
#include "platform/text/utf8_internal.h"

namespace zorvplatform::casemap {

CaseTable::CaseTable(const CasePair* pairs, std::size_t count) : index_{}, blocks_(kBlockSize, 0) {
  for (std::size_t i = 0; i < count; ++i) {
    char32_t from = pairs[i].from;
    std::uint16_t& block = index_[from >> kBlockBits];
    if (block == 0) {
      block = static_cast<std::uint16_t>(blocks_.size() / kBlockSize);
      blocks_.resize(blocks_.size() + kBlockSize, 0);
    }
    blocks_[block * kBlockSize + (from & (kBlockSize - 1))] = pairs[i].to;
  }
  encoded_.resize(blocks_.size(), 0);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned from_length, to_length;
    utf8::EncodeSequenceWord(pairs[i].from, from_length);
    std::uint32_t to = utf8::EncodeSequenceWord(pairs[i].to, to_length);
    char32_t from = pairs[i].from;
    encoded_[index_[from >> kBlockBits] * kBlockSize + (from & (kBlockSize - 1))] =
        to_length == from_length ? to : kLengthChanges;
  }
}

const CaseTable& ToLowerTable() {
  static const CaseTable table(kToLowerPairs);
  return table;
}

const CaseTable& ToUpperTable() {
  static const CaseTable table(kToUpperPairs);
  return table;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Eight ASCII bytes with the letters from..from+25 moved by 0x20 (set for
// lowercasing, cleared for uppercasing).
template <bool kLower>
inline std::uint64_t MapAsciiWord(std::uint64_t word) {
  constexpr unsigned char first = kLower ? 'A' : 'a';
  std::uint64_t at_least_first = word + (0x80 - first) * kOnes;
  std::uint64_t beyond_last = word + (0x80 - first - 26) * kOnes;
  std::uint64_t letters = (at_least_first & ~beyond_last & kHighBits) >> 2;
  return kLower ? (word | letters) : (word & ~letters);
}

// Maps the ASCII bytes s[0, n) into out (which may be s).
template <bool kLower>
void MapAscii(const unsigned char* s, std::size_t n, unsigned char* out) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s + i, 8);
    word = MapAsciiWord<kLower>(word);
    std::memcpy(out + i, &word, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<unsigned char>(MapAsciiWord<kLower>(s[i]));
}

// Offset of the first byte 0x80-0xFF in s[0, n), or n.
std::size_t AsciiPrefix(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    std::uint64_t a, b;
    std::memcpy(&a, s + i, 8);
    std::memcpy(&b, s + i + 8, 8);
    if (((a | b) & kHighBits) != 0) break;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i;
}

// A character as the loose walk decodes it from its first four bytes (first
// byte lowest): its length, its value (following bytes masked), and whether
// it is well formed (ASCII, or a lead with all its continuation bytes and
// the shortest form of a value up to U+10FFFF). Stray bytes, 5- and 6-byte
// leads and 0xFE/0xFF are never well formed. Decoded without a branch on
// the length.
struct LooseChar {
  char32_t cp;
  unsigned length;
  bool well_formed;
};

inline LooseChar DecodeLoose(std::uint32_t w) {
  // By length (0: a byte that is rewritten whatever follows): the bits that
  // mark continuation bytes in the sequence read big-endian and shifted to
  // its last byte, the mask of its value, and its smallest value.
  static constexpr std::uint32_t kContMask[5] = {0, 0, 0xC0, 0xC0C0, 0xC0C0C0};
  static constexpr std::uint32_t kContBits[5] = {1, 0, 0x80, 0x8080, 0x808080};
  static constexpr std::uint32_t kValueMask[5] = {0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF};
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  static constexpr std::uint8_t kLength[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2, 2, 3, 4};
  unsigned lead = w & 0xFF;
  unsigned length = lead >= 0xF8 ? 0 : kLength[lead >> 4];
  std::uint32_t y = __builtin_bswap32(w) >> (32 - 8 * (length | (length == 0)));
  char32_t cp =
      ((y & 0x7F) | (y >> 2 & 0xFC0) | (y >> 4 & 0x3F000) | (y >> 6 & 0x1C0000)) & kValueMask[length];
  bool well_formed = ((y & kContMask[length]) == kContBits[length]) & (cp >= kMin[length]) & (cp <= 0x10FFFF);
  return {cp, length, well_formed};
}

constexpr std::size_t kBlock = 16;

// What a lead byte says: the length it announces (0 for a continuation byte
// and for 0xF8-0xFF), the shift that leaves that many bytes of a big-endian
// word, the mask of the value and its smallest value (so that an overlong
// form fails).
struct LeadFacts {
  std::uint32_t length;
  std::uint32_t shift;
  std::uint32_t payload;
  char32_t shortest;
};

struct LeadTable {
  LeadFacts lead[256];
};

constexpr LeadTable MakeLeadTable() {
  LeadTable table{};
  for (unsigned b = 0; b < 256; ++b)
    table.lead[b] = b < 0x80   ? LeadFacts{1, 24, 0x7F, 0}
                    : b < 0xC0 ? LeadFacts{0, 24, 0, 0xFFFFFFFF}
                    : b < 0xE0 ? LeadFacts{2, 16, 0x7FF, 0x80}
                    : b < 0xF0 ? LeadFacts{3, 8, 0xFFFF, 0x800}
                    : b < 0xF8 ? LeadFacts{4, 0, 0x1FFFFF, 0x10000}
                               : LeadFacts{0, 24, 0, 0xFFFFFFFF};
  return table;
}

constexpr LeadTable kLeads = MakeLeadTable();

// The characters of a block of 64 bytes (65 readable): bit k of `starts` set
// when s[k] is not a continuation byte; `clean` when every character that
// starts in the first 60 bytes is well formed (a lead with the continuation
// bytes it announces and no other before the next start, the shortest form
// of a value up to U+10FFFF; encoded surrogates pass, as the walk admits
// them).
struct BlockClass {
  std::uint64_t starts;
  bool clean;
};

constexpr std::uint64_t kFirst60 = (1ull << 60) - 1;

// The block's class from its bytes' classes (bit k for s[k]): continuation
// bytes, the leads of 2-, 3- and 4-byte characters, and bytes that are never
// well formed where they stand.
inline BlockClass ClassFromBytes(std::uint64_t continuation, std::uint64_t lead2, std::uint64_t lead3,
                                 std::uint64_t lead4, std::uint64_t bad) {
  // The continuation bytes the leads of the first 60 bytes announce must be
  // there, and no other before byte 60; later ones belong to the next block.
  lead2 &= kFirst60;
  lead3 &= kFirst60;
  lead4 &= kFirst60;
  const std::uint64_t announced = (lead2 | lead3 | lead4) << 1 | (lead3 | lead4) << 2 | lead4 << 3;
  const std::uint64_t mismatch = ((continuation ^ announced) & kFirst60) | (announced & ~continuation);
  return {~continuation, (mismatch | (bad & kFirst60)) == 0};
}

inline BlockClass ClassifyBlock(const unsigned char* s) {
  std::uint64_t continuation = 0, lead2 = 0, lead3 = 0, lead4 = 0, bad = 0;
#if defined(__SSE2__)
  auto bits = [](__m128i v) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v)));
  };
  auto set = [](int byte) { return _mm_set1_epi8(static_cast<char>(byte)); };
  for (unsigned k = 0; k < 64; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 1));
    continuation |= bits(_mm_cmplt_epi8(v, set(0xC0))) << k;  // 0x80-0xBF, taken as signed
    lead2 |= bits(_mm_cmpeq_epi8(_mm_and_si128(v, set(0xE0)), set(0xC0))) << k;
    lead3 |= bits(_mm_cmpeq_epi8(_mm_and_si128(v, set(0xF0)), set(0xE0))) << k;
    lead4 |= bits(_mm_cmpeq_epi8(_mm_and_si128(v, set(0xF8)), set(0xF0))) << k;
    const __m128i next_at_most_9f = _mm_cmpeq_epi8(_mm_min_epu8(next, set(0x9F)), next);
    const __m128i next_at_most_8f = _mm_cmpeq_epi8(_mm_min_epu8(next, set(0x8F)), next);
    const __m128i faults = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, set(0xFE)), set(0xC0)),        // C0, C1
                     _mm_cmpeq_epi8(_mm_max_epu8(v, set(0xF5)), v)),                // F5-FF
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, set(0xE0)), next_at_most_9f),  // overlong
                     _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, set(0xF0)), next_at_most_8f),
                                  _mm_andnot_si128(next_at_most_8f, _mm_cmpeq_epi8(v, set(0xF4))))));
    bad |= bits(faults) << k;
  }
#else
  for (unsigned k = 0; k < 64; ++k) {
    const unsigned char b = s[k], next = s[k + 1];
    continuation |= std::uint64_t(utf8::IsContinuation(b)) << k;
    lead2 |= std::uint64_t((b & 0xE0) == 0xC0) << k;
    lead3 |= std::uint64_t((b & 0xF0) == 0xE0) << k;
    lead4 |= std::uint64_t((b & 0xF8) == 0xF0) << k;
    bad |= std::uint64_t((b & 0xFE) == 0xC0 || b >= 0xF5 || (b == 0xE0 && next <= 0x9F) ||
                         (b == 0xF0 && next <= 0x8F) || (b == 0xF4 && next > 0x8F))
           << k;
  }
#endif
  return ClassFromBytes(continuation, lead2, lead3, lead4, bad);
}

// Maps the characters that start in s[0, 60) (65 bytes readable) into o,
// found by a mask rather than by stepping from one to the next, so that
// neither a branch on their length (text that changes script often would
// mispredict it) nor a chain of loads holds them up. Each must be well
// formed (its length by the mask is the one its lead announces, its value
// the shortest form of one up to U+10FFFF; checked for the whole block at
// once where it is clean) and map to a character of its own length, so that
// the output moves on by lengths known before the mapping is; the first
// that is not ends the block. Returns the bytes taken (and written): up to
// the first character not taken, else up to the first start at or after
// byte 60.
template <bool kClean>
std::size_t MapBlockCharacters(const unsigned char* s, std::uint64_t starts, char*& o,
                               const CaseTable& table) {
  std::uint64_t chars = starts & kFirst60;
  const CaseTable::EncodedLookup map_encoded = table.MapEncoded();
  char* out = o;
  do {
    const auto at = static_cast<unsigned>(__builtin_ctzll(chars));
    chars &= chars - 1;
    const std::uint32_t word = LoadLittleEndian32(s + at);
    const LeadFacts& lead = kLeads.lead[word & 0xFF];
    const std::uint32_t bytes = __builtin_bswap32(word) >> lead.shift;
    const char32_t cp =
        ((bytes & 0x7F) | (bytes >> 2 & 0xFC0) | (bytes >> 4 & 0x3F000) | (bytes >> 6 & 0x1C0000)) &
        lead.payload;
    unsigned length = lead.length;
    std::uint32_t mapped;
    if constexpr (kClean) {
      mapped = map_encoded(cp);
      if (mapped == CaseTable::kLengthChanges) {
        o = out;
        return at;
      }
    } else {
      length = static_cast<unsigned>(__builtin_ctzll(starts >> at >> 1)) + 1;
      mapped = map_encoded(cp > 0x10FFFF ? 0 : cp);
      if ((lead.length != length) | (cp < lead.shortest) | (cp > 0x10FFFF) |
          (mapped == CaseTable::kLengthChanges)) {
        o = out;
        return at;
      }
    }
    // A character that is not a key keeps its bytes; chosen by a mask, as a
    // branch here would be mispredicted in text that mixes cases.
    const std::uint32_t keep = 0u - static_cast<std::uint32_t>(mapped == 0);
    StoreLittleEndian32(out, (word & keep) | (mapped & ~keep));
    out += length;
  } while (chars != 0);
  o = out;
  return static_cast<std::size_t>(__builtin_ctzll(starts & ~kFirst60));
}

std::size_t MapBlock(const unsigned char* s, char*& o, const CaseTable& table) {
  const BlockClass block = ClassifyBlock(s);
  const std::uint64_t starts = block.starts | 1ull << 63;  // a start beyond the 64 bytes
  if ((starts & 1) == 0) return 0;
  return block.clean ? MapBlockCharacters<true>(s, starts, o, table)
                     : MapBlockCharacters<false>(s, starts, o, table);
}

#if PLATFORM_CASE_AVX512
#define PLATFORM_CASE_WIDE __attribute__((target("avx512f,avx512bw,bmi,bmi2")))

// Bit k set when s[k] >= byte.
PLATFORM_CASE_WIDE inline std::uint64_t BytesFrom(__m512i v, int byte) {
  return _mm512_cmpge_epu8_mask(v, _mm512_set1_epi8(static_cast<char>(byte)));
}

// ClassifyBlock with the 64 bytes in one vector.
PLATFORM_CASE_WIDE inline BlockClass ClassifyBlockWide(const unsigned char* s) {
  const __m512i v = _mm512_loadu_si512(s);
  const std::uint64_t from_80 = BytesFrom(v, 0x80), from_c0 = BytesFrom(v, 0xC0),
                      from_c2 = BytesFrom(v, 0xC2);
  const std::uint64_t from_e0 = BytesFrom(v, 0xE0), from_e1 = BytesFrom(v, 0xE1);
  const std::uint64_t from_f0 = BytesFrom(v, 0xF0), from_f1 = BytesFrom(v, 0xF1),
                      from_f4 = BytesFrom(v, 0xF4);
  const std::uint64_t from_f5 = BytesFrom(v, 0xF5), from_f8 = BytesFrom(v, 0xF8);
  // Bit k set when the byte after s[k] is at most 0x9F (0x8F).
  const __m512i next = _mm512_loadu_si512(s + 1);
  const std::uint64_t next_at_most_9f = ~BytesFrom(next, 0xA0);
  const std::uint64_t next_at_most_8f = ~BytesFrom(next, 0x90);
  const std::uint64_t bad = (from_c0 & ~from_c2) | from_f5 | (from_e0 & ~from_e1 & next_at_most_9f) |
                            (from_f0 & ~from_f1 & next_at_most_8f) | (from_f4 & ~from_f5 & ~next_at_most_8f);
  return ClassFromBytes(from_80 & ~from_c0, from_c0 & ~from_e0, from_e0 & ~from_f0, from_f0 & ~from_f8, bad);
}

// What a well-formed character's lead byte says, by its upper four bits:
// the bits of its value in the sequence read big-endian, and its length.
struct ValueBits {
  std::uint32_t mask;
  std::uint32_t length;
};

constexpr ValueBits kValueBits[16] = {{0x7F000000, 1}, {0x7F000000, 1}, {0x7F000000, 1}, {0x7F000000, 1},
                                      {0x7F000000, 1}, {0x7F000000, 1}, {0x7F000000, 1}, {0x7F000000, 1},
                                      {0, 1},          {0, 1},          {0, 1},          {0, 1},
                                      {0x1F3F0000, 2}, {0x1F3F0000, 2}, {0x0F3F3F00, 3}, {0x073F3F3F, 4}};

// The facts of the well-formed character whose first four bytes are `word`
// (lead lowest), and its value.
inline const ValueBits& LeadOf(std::uint32_t word) { return kValueBits[word >> 4 & 0xF]; }

PLATFORM_CASE_WIDE inline char32_t ValueOf(std::uint32_t word, const ValueBits& lead) {
  return _pext_u32(__builtin_bswap32(word), lead.mask);
}

// MapBlockCharacters<true> with each value gathered by one bit extraction.
PLATFORM_CASE_WIDE std::size_t MapCleanBlockWide(const unsigned char* s, std::uint64_t starts, char*& o,
                                                 const CaseTable& table) {
  std::uint64_t chars = starts & kFirst60;
  const CaseTable::EncodedLookup map_encoded = table.MapEncoded();
  char* out = o;
  do {
    const auto at = static_cast<unsigned>(__builtin_ctzll(chars));
    chars &= chars - 1;
    const std::uint32_t word = LoadLittleEndian32(s + at);
    const ValueBits& lead = LeadOf(word);
    const std::uint32_t mapped = map_encoded(ValueOf(word, lead));
    if (mapped == CaseTable::kLengthChanges) {
      o = out;
      return at;
    }
    // Not a key (0): the bytes as they are, chosen without a branch.
    StoreLittleEndian32(out, mapped | (word & (0u - static_cast<std::uint32_t>(mapped == 0))));
    out += lead.length;
  } while (chars != 0);
  o = out;
  return static_cast<std::size_t>(__builtin_ctzll(starts & ~kFirst60));
}

PLATFORM_CASE_WIDE std::size_t MapBlockWide(const unsigned char* s, char*& o, const CaseTable& table) {
  const BlockClass block = ClassifyBlockWide(s);
  const std::uint64_t starts = block.starts | 1ull << 63;
  if ((starts & 1) == 0) return 0;
  return block.clean ? MapCleanBlockWide(s, starts, o, table)
                     : MapBlockCharacters<false>(s, starts, o, table);
}

// The bytes of s (65 readable) that map to themselves: whole characters up
// to the first that is a key, else up to the end of the last that starts in
// the first 60 bytes (what follows it is looked at afresh: a stray
// continuation byte there is a change). 0 when the block is not clean (the
// caller steps on one character at a time, to the malformed one).
PLATFORM_CASE_WIDE std::size_t UnchangedBlockWide(const unsigned char* s, const CaseTable& table) {
  const BlockClass block = ClassifyBlockWide(s);
  if (!block.clean || (block.starts & 1) == 0) return 0;
  const CaseTable::EncodedLookup map_encoded = table.MapEncoded();
  std::uint64_t chars = block.starts & kFirst60;
  unsigned at;
  std::uint32_t word;
  do {
    at = static_cast<unsigned>(__builtin_ctzll(chars));
    chars &= chars - 1;
    word = LoadLittleEndian32(s + at);
    if (map_encoded(ValueOf(word, LeadOf(word))) != 0) return at;
  } while (chars != 0);
  return at + LeadOf(word).length;
}
#endif

// Scans s[i, limit) (8 bytes readable from each position) and returns the
// offset of the first character that MapCase rewrites (one with a mapping,
// or one that is not well formed), or an offset at or past limit.
template <bool kLower, bool kWide>
std::size_t Scan(const unsigned char* s, std::size_t i, std::size_t limit, const CaseTable& table) {
  while (i < limit) {
    // Runs of ASCII that map to themselves, 32 bytes at a time.
    while (i + 32 <= limit) {
      std::uint64_t any_high = 0, any_change = 0;
      for (std::size_t k = 0; k < 32; k += 8) {
        const std::uint64_t word = LoadLittleEndian64(s + i + k);
        any_high |= word;
        any_change |= MapAsciiWord<kLower>(word) ^ word;
      }
      if (((any_high & kHighBits) | any_change) != 0) break;
      i += 32;
    }
    const std::uint64_t word = LoadLittleEndian64(s + i);
    if ((word & kHighBits) == 0) {
      if (MapAsciiWord<kLower>(word) != word) return i;
      i += 8;
      continue;
    }
#if PLATFORM_CASE_AVX512
    if constexpr (kWide) {
      if (i + 58 <= limit) {  // 65 bytes readable
        const std::size_t unchanged = UnchangedBlockWide(s + i, table);
        i += unchanged;
        if (unchanged != 0) continue;
      }
    }
#endif
    LooseChar c = DecodeLoose(static_cast<std::uint32_t>(word));
    if (!c.well_formed || table.Map(c.cp) != c.cp) return i;
    i += c.length;
  }
  return i;
}

// Offset of the first character of s[0, n) that MapCase rewrites, or n; all
// before it maps to itself. The last bytes go through a zero-padded copy,
// where a sequence cut by the end meets a zero byte and is not well formed.
template <bool kLower, bool kWide>
std::size_t FirstChange(const unsigned char* s, std::size_t n, const CaseTable& table) {
  std::size_t i = 0;
  if (n >= 8) {
    i = Scan<kLower, kWide>(s, i, n - 7, table);
    if (i < n - 7) return i;
  }
  if (i >= n) return n;
  unsigned char tail[16] = {};
  std::memcpy(tail, s + i, n - i);
  return i + std::min(Scan<kLower, false>(tail, 0, n - i, table), n - i);
}

template <bool kWide>
inline std::size_t MapBlockBy(const unsigned char* s, char*& o, const CaseTable& table) {
#if PLATFORM_CASE_AVX512
  if constexpr (kWide) return MapBlockWide(s, o, table);
#endif
  return MapBlock(s, o, table);
}

// Rewrites every character of `bytes` (all of them, also past a zero byte)
// through `table`. Text that maps to itself is left untouched (found by a
// scan that only reads); text that is ASCII from its first change on is
// mapped in place; anything else is written aside (a short text on the
// stack, a longer one in a new string) and put in place at the end, so that
// a failed allocation leaves the old content.
template <bool kLower, bool kWide>
void MapCase(std::string& bytes, const CaseTable& table) {
  const std::size_t n = bytes.size();
  auto* s = reinterpret_cast<const unsigned char*>(bytes.c_str());
  const std::size_t first = FirstChange<kLower, kWide>(s, n, table);
  if (first == n) return;
  std::size_t i = first + AsciiPrefix(s + first, n - first);
  if (i == n) {
    MapAscii<kLower>(s + first, n - first, reinterpret_cast<unsigned char*>(bytes.data()) + first);
    return;
  }
  // Room for the text, a little more (only a few mappings lengthen a
  // character; more of them make it grow), and the whole 4-byte stores of a
  // block.
  // A short text is mapped on the stack and copied back into the string's
  // own storage, which needs no allocation when the text has not grown
  // beyond its capacity; a longer one, or one that outgrows the stack, in a
  // new string.
  const std::size_t slack = n >= 64 ? 128 : 16;
  char local[256];
  std::string out;
  std::size_t capacity = n + n / 16 + slack;
  char* base = local;
  if (capacity > sizeof local) {
    out.resize(capacity);
    base = out.data();
  }
  std::memcpy(base, s, first);
  MapAscii<kLower>(s + first, i - first, reinterpret_cast<unsigned char*>(base) + first);
  char* o = base + i;
  char* limit = base + capacity;
  while (i < n) {
    if (static_cast<std::size_t>(limit - o) < slack) {
      std::size_t used = static_cast<std::size_t>(o - base);
      capacity += capacity / 2 + slack;
      if (base == local) out.assign(local, used);
      out.resize(capacity);
      base = out.data();
      o = base + used;
      limit = base + capacity;
    }
    if (i + 64 < n) {  // 65 bytes readable
      std::uint64_t low, high;
      std::memcpy(&low, s + i, 8);
      std::memcpy(&high, s + i + 8, 8);
      if (((low | high) & kHighBits) == 0) {
        low = MapAsciiWord<kLower>(low);
        high = MapAsciiWord<kLower>(high);
        std::memcpy(o, &low, 8);
        std::memcpy(o + 8, &high, 8);
        o += kBlock;
        i += kBlock;
        continue;
      }
      const std::size_t taken = MapBlockBy<kWide>(s + i, o, table);
      i += taken;
      if (taken != 0) continue;
    }
    unsigned char lead = s[i];
    if (lead < 0x80) {
      *o++ = static_cast<char>(MapAsciiWord<kLower>(lead));
      ++i;
      continue;
    }
    // Decoded as the walk by utf8_sequence_lengths decodes: following bytes
    // masked, not tested; a sequence cut short by a zero byte decoded with
    // zero bits in place of the missing bytes.
    unsigned length = CUtf8String::utf8_sequence_lengths[lead];
    if (length == 1) {  // a stray byte decodes to a negative value: nothing is written
      ++i;
      continue;
    }
    unsigned char b[4] = {lead, 0, 0, 0};
    std::size_t step;
    if (length <= 4 && i + 4 <= n) {
      std::memcpy(b, s + i, 4);
      step = length;
      if ((b[1] == 0) | ((length > 2) & (b[2] == 0)) | ((length > 3) & (b[3] == 0))) {
        step = utf8::StepLength(bytes.c_str() + i);
        for (std::size_t k = step; k < 4; ++k) b[k] = 0;
      }
    } else {
      step = utf8::StepLength(bytes.c_str() + i);
      for (std::size_t k = 1; k < step && k < 4; ++k) b[k] = s[i + k];
    }
    i += step;
    char32_t cp = length <= 4 ? utf8::SequenceValueOf4(b, length) : 0;
    unsigned written;
    StoreLittleEndian32(o, utf8::EncodeSequenceWord(table.Map(cp), written));
    o += written;
  }
  const auto length = static_cast<std::size_t>(o - base);
  if (base == local) {
    bytes.assign(local, length);  // a failed allocation leaves the old content
    return;
  }
  out.resize(length);
  bytes.swap(out);
}

template <bool kLower>
void MapCase(std::string& bytes, const CaseTable& table) {
#if PLATFORM_CASE_AVX512
  if (utf8::HasAvx512()) return MapCase<kLower, true>(bytes, table);
#endif
  MapCase<kLower, false>(bytes, table);
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

void MapCaseNarrow(std::string& bytes, bool lower) {
  if (lower)
    MapCase<true, false>(bytes, ToLowerTable());
  else
    MapCase<false, false>(bytes, ToUpperTable());
}

bool MapCaseWide(std::string& bytes, bool lower) {
#if PLATFORM_CASE_AVX512
  if (!utf8::HasAvx512()) return false;
  if (lower)
    MapCase<true, true>(bytes, ToLowerTable());
  else
    MapCase<false, true>(bytes, ToUpperTable());
  return true;
#else
  (void)bytes;
  (void)lower;
  return false;
#endif
}

}  // namespace zorvplatform::casemap

using namespace zorvplatform::casemap;

char32_t CUtf8String::ToLowerCodePoint(char32_t cp) { return ToLowerTable().Map(cp); }

char32_t CUtf8String::ToUpperCodePoint(char32_t cp) { return ToUpperTable().Map(cp); }

CUtf8String& CUtf8String::MakeLower() {
  MapCase<true>(bytes_, ToLowerTable());
  return *this;
}

CUtf8String& CUtf8String::MakeUpper() {
  MapCase<false>(bytes_, ToUpperTable());
  return *this;
}

int CUtf8String::Compare(const char* other) const {
  if (other == nullptr) return bytes_.c_str()[0] != 0 ? 1 : 0;
  return Sign(std::strcmp(bytes_.c_str(), other));  // compares bytes as unsigned
}

int CUtf8String::CompareNoCase(const char* other) const {
  CUtf8String theirs;
  theirs._assign(other);
  theirs.MakeLower();
  CUtf8String mine(*this);
  mine.MakeLower();
  return Sign(std::strcmp(mine.c_str(), theirs.c_str()));
}

void CUtf8String::ScrambleText() { std::memset(bytes_.data(), '@', bytes_.size()); }
