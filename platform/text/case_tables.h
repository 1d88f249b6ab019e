// The simple case-mapping pairs of Unicode 9.0 (case_tables.cpp, generated
// by tools/unicode/gen_case_tables.py) and the lookup built from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvplatform::casemap {

struct CasePair {
  char32_t from;
  char32_t to;
};

// Lu characters with their simple lowercase mapping; Ll characters with
// their simple uppercase mapping. Ascending keys, no key twice.
extern const CasePair kToLowerPairs[1231];
extern const CasePair kToUpperPairs[1274];

// A two-level lookup over all code points: 128-entry blocks, one shared
// block for the many that hold no key. Built once from a list of pairs.
class CaseTable {
 public:
  template <std::size_t N>
  explicit CaseTable(const CasePair (&pairs)[N]) : CaseTable(pairs, N) {}
  CaseTable(const CasePair* pairs, std::size_t count);
  CaseTable(const CaseTable&) = delete;
  CaseTable& operator=(const CaseTable&) = delete;

  // The mapped value of `cp`, or `cp` when it is not a key (also for values
  // beyond U+10FFFF).
  char32_t Map(char32_t cp) const {
    if (cp >= 0x110000) return cp;
    char32_t to = blocks_[index_[cp >> kBlockBits] * kBlockSize + (cp & (kBlockSize - 1))];
    return to != 0 ? to : cp;
  }
  // For a code point up to U+10FFFF: 0 when it is not a key; the UTF-8 form
  // of its mapped value (first byte lowest) when that is as long as its own;
  // kLengthChanges otherwise.
  static constexpr std::uint32_t kLengthChanges = 0xFFFFFFFF;
  struct EncodedLookup {
    const std::uint16_t* index;
    const std::uint32_t* encoded;
    std::uint32_t operator()(char32_t cp) const {
      return encoded[index[cp >> kBlockBits] * kBlockSize + (cp & (kBlockSize - 1))];
    }
  };
  // The lookup by plain pointers, which a loop that stores through char
  // pointers keeps in registers.
  EncodedLookup MapEncoded() const { return {index_, encoded_.data()}; }

 private:
  static constexpr unsigned kBlockBits = 7;
  static constexpr unsigned kBlockSize = 1u << kBlockBits;
  std::uint16_t index_[0x110000 >> kBlockBits];
  std::vector<char32_t> blocks_;        // block 0 holds no key
  std::vector<std::uint32_t> encoded_;  // the same blocks for MapEncoded
};

// The tables, each built on its first use (thread-safe) and kept for the
// life of the process.
const CaseTable& ToLowerTable();
const CaseTable& ToUpperTable();

// MakeLower (MakeUpper) of raw bytes by each of its paths, for the twin
// tests: blocks of 64 bytes classified 16 at a time, and (on processors with
// AVX-512 and BMI2) in one vector, their values gathered by bit extraction.
// The wide path returns false where the processor lacks the instructions.
void MapCaseNarrow(std::string& bytes, bool lower);
bool MapCaseWide(std::string& bytes, bool lower);

}  // namespace zorvplatform::casemap
