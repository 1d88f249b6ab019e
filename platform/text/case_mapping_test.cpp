// Case tables (contents as Unicode 9.0 defines them), MakeLower/MakeUpper,
// Compare, CompareNoCase and ScrambleText.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libplatform/utf8_string.h"
#include "platform/text/case_tables.h"
#include "tests/support/test_support.h"

using testsupport::Hex;
using namespace zorvplatform::casemap;

namespace {

template <std::size_t N>
std::map<char32_t, char32_t> AsMap(const CasePair (&pairs)[N]) {
  std::map<char32_t, char32_t> map;
  for (const CasePair& p : pairs)
    EXPECT_TRUE(map.emplace(p.from, p.to).second) << std::hex << unsigned(p.from);
  return map;
}

std::string Utf8(char32_t cp) {
  const char32_t text[2] = {cp, 0};
  return CUtf8String(text).c_str();
}

std::string Bytes(const CUtf8String& s) { return std::string(s.c_str(), s.size()); }

std::string Lower(const std::string& bytes) { return Bytes(CUtf8String(std::string(bytes)).MakeLower()); }
std::string Upper(const std::string& bytes) { return Bytes(CUtf8String(std::string(bytes)).MakeUpper()); }

struct Block {
  char32_t first, last;
  int count;
};

void ExpectBlocks(const std::map<char32_t, char32_t>& map, const std::vector<Block>& blocks) {
  std::size_t total = 0;
  for (const Block& b : blocks) {
    int count = 0;
    for (auto it = map.lower_bound(b.first); it != map.end() && it->first <= b.last; ++it) ++count;
    EXPECT_EQ(count, b.count) << std::hex << unsigned(b.first) << "-" << unsigned(b.last);
    EXPECT_TRUE(map.count(b.first) && map.count(b.last))
        << std::hex << unsigned(b.first) << "-" << unsigned(b.last);
    total += static_cast<std::size_t>(count);
  }
  EXPECT_EQ(total, map.size()) << "keys outside the listed blocks";
}

TEST(CaseTables, KeysByBlock) {
  auto lower = AsMap(kToLowerPairs);
  auto upper = AsMap(kToUpperPairs);
  EXPECT_EQ(lower.size(), 1231u);
  EXPECT_EQ(upper.size(), 1274u);
  ExpectBlocks(
      lower, {{0x0041, 0x005A, 26},   {0x00C0, 0x00DE, 30},   {0x0100, 0x017D, 63},   {0x0181, 0x024E, 103},
              {0x0370, 0x03FF, 57},   {0x0400, 0x04FE, 124},  {0x0500, 0x052E, 24},   {0x0531, 0x0556, 38},
              {0x10A0, 0x10CD, 40},   {0x13A0, 0x13F5, 86},   {0x1E00, 0x1EFE, 124},  {0x1F08, 0x1FFB, 69},
              {0x2126, 0x2132, 4},    {0x2183, 0x2183, 1},    {0x2C00, 0x2C2E, 47},   {0x2C60, 0x2C7F, 15},
              {0x2C80, 0x2CF2, 53},   {0xA640, 0xA69A, 37},   {0xA722, 0xA7B6, 71},   {0xFF21, 0xFF3A, 26},
              {0x10400, 0x10427, 40}, {0x104B0, 0x104D3, 36}, {0x10C80, 0x10CB2, 51}, {0x118A0, 0x118BF, 32},
              {0x1E900, 0x1E921, 34}});
  ExpectBlocks(
      upper, {{0x0061, 0x007A, 26},   {0x00B5, 0x00FF, 32},   {0x0101, 0x017F, 63},   {0x0180, 0x024F, 82},
              {0x0250, 0x029E, 36},   {0x0371, 0x03FB, 64},   {0x0430, 0x04FF, 124},  {0x0501, 0x052F, 24},
              {0x0561, 0x0586, 38},   {0x13F8, 0x13FD, 6},    {0x1C80, 0x1C88, 9},    {0x1D79, 0x1D7D, 2},
              {0x1E01, 0x1EFF, 124},  {0x1F00, 0x1FF3, 97},   {0x214E, 0x214E, 1},    {0x2184, 0x2184, 1},
              {0x2C30, 0x2C5E, 47},   {0x2C61, 0x2C76, 8},    {0x2C81, 0x2CF3, 53},   {0x2D00, 0x2D2D, 40},
              {0xA641, 0xA69B, 37},   {0xA723, 0xA7B7, 60},   {0xAB53, 0xAB53, 1},    {0xAB70, 0xABBF, 80},
              {0xFF41, 0xFF5A, 26},   {0x10428, 0x1044F, 40}, {0x104D8, 0x104FB, 36}, {0x10CC0, 0x10CF2, 51},
              {0x118C0, 0x118DF, 32}, {0x1E922, 0x1E943, 34}});
}

TEST(CaseTables, RoundTripsAndLengthChanges) {
  auto lower = AsMap(kToLowerPairs);
  auto upper = AsMap(kToUpperPairs);
  std::set<char32_t> lower_not_back, upper_not_back, lower_resized, upper_resized;
  for (auto [from, to] : lower) {
    auto back = upper.find(to);
    if (back == upper.end() || back->second != from) lower_not_back.insert(from);
    if (Utf8(from).size() != Utf8(to).size()) lower_resized.insert(from);
  }
  for (auto [from, to] : upper) {
    auto back = lower.find(to);
    if (back == lower.end() || back->second != from) upper_not_back.insert(from);
    if (Utf8(from).size() != Utf8(to).size()) upper_resized.insert(from);
  }
  EXPECT_EQ(lower_not_back, (std::set<char32_t>{0x0130, 0x03F4, 0x1E9E, 0x2126, 0x212A, 0x212B}));
  EXPECT_EQ(upper_not_back.size(), 49u);
  for (char32_t c : {0x00B5, 0x0131, 0x017F, 0x03C2, 0x1C88, 0x1E9B, 0x1FBE, 0x1F80, 0x1FF3})
    EXPECT_TRUE(upper_not_back.count(c)) << std::hex << unsigned(c);
  EXPECT_EQ(lower_resized.size(), 24u);
  EXPECT_EQ(upper_resized.size(), 30u);

  // Never keys: titlecase letters, Roman numerals, circled letters, U+0345,
  // and what came after 9.0.
  for (char32_t c : {0x01C5, 0x01C8, 0x1F88, 0x1FFC, 0x2160, 0x217F, 0x24B6, 0x24E9, 0x0345, 0x1C90, 0x10D0,
                     0xA7B8, 0x019B, 0x1C89, 0x2C2F, 0x16E40})
    EXPECT_TRUE(!lower.count(c) && !upper.count(c)) << std::hex << unsigned(c);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The checked-in tables are what the generator makes of the Unicode data.
TEST(CaseTables, MatchGenerator) {
  SKIP_ON_WINDOWS(
      "runs the generator with python3; the checked-in tables are the same sources on both builds");
  const char* shared = std::getenv("PLATFORM_SHARED_DIR");
  std::string data =
      std::string(shared != nullptr ? shared : PLATFORM_SHARED_DIR) + "/data/UnicodeData-9.0.0.txt";
  testsupport::TempDir dir;
  auto result = testsupport::RunChild({"python3", PLATFORM_SOURCE_DIR "/tools/unicode/gen_case_tables.py",
                                       data, dir.Path("case_tables.cpp")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string checked_in = ReadFile(PLATFORM_SOURCE_DIR "/platform/text/case_tables.cpp");
  ASSERT_FALSE(checked_in.empty());
  EXPECT_TRUE(ReadFile(dir.Path("case_tables.cpp")) == checked_in)
      << "regenerate platform/text/case_tables.cpp";
}

// The two-level lookup answers as the pair list does, for every code point.
TEST(CaseTables, LookupMatchesPairs) {
  auto lower = AsMap(kToLowerPairs);
  auto upper = AsMap(kToUpperPairs);
  for (char32_t cp = 0; cp < 0x110010; ++cp) {
    auto l = lower.find(cp);
    auto u = upper.find(cp);
    ASSERT_EQ(ToLowerTable().Map(cp), l == lower.end() ? cp : l->second) << std::hex << unsigned(cp);
    ASSERT_EQ(ToUpperTable().Map(cp), u == upper.end() ? cp : u->second) << std::hex << unsigned(cp);
  }
}

TEST(CaseMapping, MakeLowerAndUpper) {
  struct Row {
    std::string in, lower, upper;
  };
  const std::vector<Row> rows = {
      {"\xC3\x80\xC3\x89", "\xC3\xA0\xC3\xA9", "\xC3\x80\xC3\x89"},
      {"a\xC3\x9F", "a\xC3\x9F", "A\xC3\x9F"},  // U+00DF has no uppercase entry
      {"\xC4\xB0", "i", "\xC4\xB0"},            // U+0130: 2 -> 1 bytes
      {"\xC4\xB1", "\xC4\xB1", "I"},
      {"\xE2\x84\xA6", "\xCF\x89", "\xE2\x84\xA6"},      // U+2126 -> U+03C9
      {"\xC9\x90", "\xC9\x90", "\xE2\xB1\xAF"},          // U+0250 -> U+2C6F: 2 -> 3 bytes
      {"\xE1\xBA\x9E", "\xC3\x9F", "\xE1\xBA\x9E"},      // U+1E9E -> U+00DF
      {"\xE1\xBE\x80", "\xE1\xBE\x80", "\xE1\xBE\x88"},  // U+1F80 -> titlecase U+1F88
      {"\xE1\xBE\x88", "\xE1\xBE\x88", "\xE1\xBE\x88"},
      {"\xC7\x85\xE2\x85\xA0\xE2\x92\xB6\xE1\xB2\x90\xE1\x83\x90",
       "\xC7\x85\xE2\x85\xA0\xE2\x92\xB6\xE1\xB2\x90\xE1\x83\x90",
       "\xC7\x85\xE2\x85\xA0\xE2\x92\xB6\xE1\xB2\x90\xE1\x83\x90"},
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // U+10428 -> U+10400
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83", "\xCE\xA3\xCE\x91\xCE\xA3"},  // no final sigma
      {"Hello, World! 0123456789 [\\]^_`{|}~@", "hello, world! 0123456789 [\\]^_`{|}~@",
       "HELLO, WORLD! 0123456789 [\\]^_`{|}~@"},
      {"", "", ""},
      // Content taken over without validation is decoded as it stands:
      {"\xE0\x81\x81", "a", "A"},       // overlong form, rewritten shortest
      {"\xF4\x90\x80\x80x", "x", "X"},  // above U+10FFFF: dropped
      {"\x80"
       "A\xFF",
       "a", "A"},  // stray bytes: dropped
      {"\xC3"
       "A",
       "\xC3\xA1", "\xC3\x81"},             // following bytes masked
      {"A\xC3", "a\xC3\xA0", "A\xC3\x80"},  // cut short by the terminator
      {std::string("A\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},  // nothing lost after a zero
      {std::string("\xE2\0abcd", 6), std::string("\xE2\x80\x80\0abcd", 8),
       std::string("\xE2\x80\x80\0ABCD", 8)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Hex(r.in));
    EXPECT_EQ(Hex(Lower(r.in)), Hex(r.lower));
    EXPECT_EQ(Hex(Upper(r.in)), Hex(r.upper));
  }
  CUtf8String s("ABC");
  EXPECT_EQ(&s.MakeLower(), &s);
  EXPECT_EQ(&s.MakeUpper(), &s);
}

// The word-wise ASCII path and the growth of the output agree with mapping
// one character at a time.
TEST(CaseMapping, MatchesCharacterWiseMapping) {
  auto lower = AsMap(kToLowerPairs);
  auto upper = AsMap(kToUpperPairs);
  std::vector<char32_t> alphabet;
  for (char32_t c = 0x20; c < 0x7F; ++c) alphabet.push_back(c);
  for (auto [from, to] : lower) alphabet.push_back(from);
  for (auto [from, to] : upper) alphabet.push_back(from);
  alphabet.push_back(0x20AC);
  alphabet.push_back(0x1F600);
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::u32string text;
    std::size_t length = rng() % 200;
    bool ascii_run = rng() % 2;
    for (std::size_t i = 0; i < length; ++i)
      text += ascii_run && rng() % 8 ? char32_t(0x20 + rng() % 95) : alphabet[rng() % alphabet.size()];
    std::u32string expect_lower, expect_upper;
    for (char32_t c : text) {
      expect_lower += lower.count(c) ? lower[c] : c;
      expect_upper += upper.count(c) ? upper[c] : c;
    }
    CUtf8String s(text.c_str());
    ASSERT_EQ(Hex(Bytes(CUtf8String(s).MakeLower())), Hex(Bytes(CUtf8String(expect_lower.c_str()))));
    ASSERT_EQ(Hex(Bytes(CUtf8String(s).MakeUpper())), Hex(Bytes(CUtf8String(expect_upper.c_str()))));
  }
}

// Raw content mapped one character at a time by the loose walk: the lead's
// length from utf8_sequence_lengths, cut at a zero byte or the end, following
// bytes masked; stray bytes dropped, values beyond U+10FFFF dropped.
std::string MapByWalk(const std::string& in, const std::map<char32_t, char32_t>& map) {
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(in[i + k])); };
    unsigned length = CUtf8String::utf8_sequence_lengths[b(0)];
    if (b(0) < 0x80) length = 1;
    if (length == 1 && b(0) >= 0x80) {
      ++i;
      continue;
    }
    std::size_t step = 1;
    while (step < length && i + step < in.size() && in[i + step] != 0) ++step;
    auto part = [&](std::size_t k) { return k < step ? b(k) & 0x3F : 0; };
    char32_t cp = length == 1   ? b(0)
                  : length == 2 ? (b(0) & 0x1F) << 6 | part(1)
                  : length == 3 ? (b(0) & 0x0F) << 12 | part(1) << 6 | part(2)
                  : length == 4 ? (b(0) & 0x07) << 18 | part(1) << 12 | part(2) << 6 | part(3)
                                : 0;
    auto it = map.find(cp);
    if (it != map.end()) cp = it->second;
    if (cp == 0)
      out += '\0';
    else if (cp <= 0x10FFFF)
      out += Utf8(cp);
    i += step;
  }
  return out;
}

// Pieces of raw content that map to themselves, and that change (letters
// whose mapping keeps or changes their length; malformed or cut sequences).
const std::vector<std::string> kSame = {"a",
                                        "z",
                                        " ",
                                        "0",
                                        "\xC3\xA9",
                                        "\xCF\x89",
                                        "\xE4\xB8\x80",
                                        "\xED\xA0\x80",
                                        "\xF0\x9F\x98\x80",
                                        "\xF4\x8F\xBF\xBF",
                                        "\xE2\x82\xAC"};
const std::vector<std::string> kChanges = {"A",
                                           "\xC3\x89",
                                           "\xC4\xB0",
                                           "\xC9\x90",
                                           "\xE2\x84\xA6",
                                           "\xF0\x90\x90\x80",
                                           "\xF0\x90\x90\xA8",
                                           "\x80",
                                           "\xBF",
                                           "\xC0\x80",
                                           "\xC1\xBF",
                                           "\xE0\x81\x81",
                                           "\xF0\x80\x80\xC1",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\xF8\x88\x80\x80\x80",
                                           "\xFC\x84\x80\x80\x80\x80",
                                           "\xFE",
                                           "\xFF",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xF0\x9F\x98",
                                           "\xC3"
                                           "A",
                                           std::string("\xE2\0a", 3),
                                           std::string(1, '\0')};

// Text that maps to itself for a while and then holds a change (a letter,
// or a malformed or cut sequence) anywhere, also in the last bytes, maps as
// the walk does: the scan for the first change and the rewriting after it
// agree at every position.
TEST(CaseMapping, RawContentMatchesWalk) {
  auto lower = AsMap(kToLowerPairs);
  auto upper = AsMap(kToUpperPairs);
  std::mt19937 rng(5);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::size_t length = rng() % 40;
    while (text.size() < length) text += kSame[rng() % kSame.size()];
    for (int k = rng() % 3; k > 0; --k)
      text.insert(rng() % 4 ? text.size() : rng() % (text.size() + 1), kChanges[rng() % kChanges.size()]);
    while (rng() % 3) text += kSame[rng() % kSame.size()];
    SCOPED_TRACE(Hex(text));
    ASSERT_EQ(Hex(Lower(text)), Hex(MapByWalk(text, lower)));
    ASSERT_EQ(Hex(Upper(text)), Hex(MapByWalk(text, upper)));
  }
}

// Longer raw content, rewritten by blocks of 64 bytes (classified 16 bytes
// at a time, or in one vector where the processor can), maps as the walk
// does by every path: blocks that are well formed throughout, blocks with a
// malformed or cut sequence, and letters whose mapping changes their length
// at any place in a block.
TEST(CaseMapping, BlockPathsMatchWalk) {
  auto lower = AsMap(kToLowerPairs);
  auto upper = AsMap(kToUpperPairs);
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    const unsigned change_odds = 2u << (rng() % 7);  // one piece in 2 to 128 changes
    std::string text;
    const std::size_t length = 60 + rng() % 400;
    while (text.size() < length)
      text += rng() % change_odds ? kSame[rng() % kSame.size()] : kChanges[rng() % kChanges.size()];
    SCOPED_TRACE(Hex(text));
    const std::string expect_lower = MapByWalk(text, lower), expect_upper = MapByWalk(text, upper);
    for (bool lowering : {true, false}) {
      const std::string& expect = lowering ? expect_lower : expect_upper;
      std::string narrow = text, by_vector = text;
      MapCaseNarrow(narrow, lowering);
      ASSERT_EQ(Hex(narrow), Hex(expect));
      if (MapCaseWide(by_vector, lowering)) {
        ASSERT_EQ(Hex(by_vector), Hex(expect));
      }
    }
  }
}

TEST(CaseMapping, Compare) {
  CUtf8String abc("abc");
  EXPECT_EQ(abc.Compare("abd"), -1);
  EXPECT_EQ(abc.Compare("abc"), 0);
  EXPECT_EQ(abc.Compare("ab"), 1);
  EXPECT_EQ(CUtf8String("\xC3\xA9").Compare("z"), 1);  // bytes compare unsigned
  EXPECT_EQ(abc.Compare(nullptr), 1);
  EXPECT_EQ(CUtf8String().Compare(nullptr), 0);
  EXPECT_EQ(CUtf8String().Compare("a"), -1);
}

TEST(CaseMapping, CompareNoCase) {
  EXPECT_EQ(CUtf8String("ABC").CompareNoCase("abc"), 0);
  EXPECT_EQ(CUtf8String("\xC3\x89").CompareNoCase("\xC3\xA9"), 0);
  // U+03C3 U+03B1 U+03C3 against U+03C3 U+03B1 U+03C2: no final-sigma folding.
  EXPECT_EQ(CUtf8String("\xCF\x83\xCE\xB1\xCF\x83").CompareNoCase("\xCF\x83\xCE\xB1\xCF\x82"), 1);
  EXPECT_EQ(CUtf8String("\xC3\x9F").CompareNoCase("SS"), 1);
  EXPECT_EQ(CUtf8String().CompareNoCase(nullptr), 0);
  EXPECT_EQ(CUtf8String("a").CompareNoCase(nullptr), 1);
  EXPECT_EQ(CUtf8String("?").CompareNoCase("\xE9"), 0);  // the other text is repaired
  EXPECT_EQ(CUtf8String("ABC").CompareNoCase("abd"), -1);
  CUtf8String kept("ABC");
  kept.CompareNoCase("x");
  EXPECT_STREQ(kept.c_str(), "ABC");
}

// The lookup is built on first use; threads racing to it all see the whole
// table (CI runs this under ThreadSanitizer).
TEST(CaseMapping, FirstUseFromSeveralThreads) {
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] { results[i] = Lower("\xC3\x80Z") + Upper("\xCF\x89z"); });
  for (std::thread& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(Hex(r), Hex("\xC3\xA0z\xCE\xA9Z"));
}

TEST(CaseMapping, ScrambleText) {
  CUtf8String s("h\xC3\xA9");
  s.ScrambleText();
  EXPECT_EQ(Bytes(s), "@@@");
  CUtf8String empty;
  empty.ScrambleText();
  EXPECT_TRUE(empty.empty());
}

}  // namespace
