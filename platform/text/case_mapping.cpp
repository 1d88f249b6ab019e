// CUtf8String case operations and comparisons over the Unicode 9.0 simple
// case mappings.
#include <cstring>
#include <string>

#include "libplatform/utf8_string.h"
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

// Rewrites every character of `bytes` (all of them, also past a zero byte)
// through `table` into a new string, which it returns.
template <bool kLower>
std::string MapCase(const std::string& bytes, const CaseTable& table) {
  const std::size_t n = bytes.size();
  auto* s = reinterpret_cast<const unsigned char*>(bytes.c_str());
  // A character grows by at most half its length (2 -> 3 bytes); a sequence
  // cut short by a zero byte by at most 2 bytes per zero byte.
  std::string out;
  std::size_t capacity = n + n / 2 + 16;
  out.resize(capacity);
  char* o = out.data();
  char* limit = out.data() + capacity;
  std::size_t i = 0;
  while (i < n) {
    if (limit - o < 16) {
      std::size_t used = static_cast<std::size_t>(o - out.data());
      capacity = capacity + capacity / 2 + 16;
      out.resize(capacity);
      o = out.data() + used;
      limit = out.data() + capacity;
    }
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & kHighBits) == 0) {
        word = MapAsciiWord<kLower>(word);
        std::memcpy(o, &word, 8);
        o += 8;
        i += 8;
        continue;
      }
    }
    unsigned char lead = s[i];
    if (lead < 0x80) {
      std::uint64_t word = lead;
      *o++ = static_cast<char>(MapAsciiWord<kLower>(word));
      ++i;
      continue;
    }
    // Decoded as the walk by utf8_sequence_lengths decodes it: following
    // bytes masked, not tested; a sequence cut short by a zero byte decoded
    // with zero bits in its place.
    const char* p = bytes.c_str() + i;
    unsigned length = CUtf8String::utf8_sequence_lengths[lead];
    std::size_t step = utf8::StepLength(p);
    char32_t cp;
    if (length == 1) {
      i += 1;
      continue;  // a stray byte decodes to a negative value: nothing is written
    } else if (length > 4) {
      cp = 0;
    } else {
      unsigned char b[4] = {lead, 0, 0, 0};
      for (std::size_t k = 1; k < step; ++k) b[k] = s[i + k];
      if (length == 2)
        cp = char32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
      else if (length == 3)
        cp = char32_t(b[0] & 0x0F) << 12 | char32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
      else
        cp = char32_t(b[0] & 0x07) << 18 | char32_t(b[1] & 0x3F) << 12 | char32_t(b[2] & 0x3F) << 6 |
             (b[3] & 0x3F);
    }
    i += step;
    cp = table.Map(cp);
    if (cp < 0x80) {
      *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      o[0] = static_cast<char>(0xC0 + (cp >> 6));
      o[1] = static_cast<char>(0x80 + (cp & 0x3F));
      o += 2;
    } else if (cp < 0x10000) {
      o[0] = static_cast<char>(0xE0 + (cp >> 12));
      o[1] = static_cast<char>(0x80 + (cp >> 6 & 0x3F));
      o[2] = static_cast<char>(0x80 + (cp & 0x3F));
      o += 3;
    } else if (cp <= 0x10FFFF) {
      o[0] = static_cast<char>(0xF0 + (cp >> 18));
      o[1] = static_cast<char>(0x80 + (cp >> 12 & 0x3F));
      o[2] = static_cast<char>(0x80 + (cp >> 6 & 0x3F));
      o[3] = static_cast<char>(0x80 + (cp & 0x3F));
      o += 4;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

}  // namespace zorvplatform::casemap

using namespace zorvplatform::casemap;

char32_t CUtf8String::ToLowerCodePoint(char32_t cp) { return ToLowerTable().Map(cp); }

char32_t CUtf8String::ToUpperCodePoint(char32_t cp) { return ToUpperTable().Map(cp); }

CUtf8String& CUtf8String::MakeLower() {
  std::string mapped = MapCase<true>(bytes_, ToLowerTable());
  bytes_.swap(mapped);
  return *this;
}

CUtf8String& CUtf8String::MakeUpper() {
  std::string mapped = MapCase<false>(bytes_, ToUpperTable());
  bytes_.swap(mapped);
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
