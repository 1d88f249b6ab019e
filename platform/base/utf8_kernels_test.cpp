// The UTF-8 kernels on every path the processor offers: the block-wise
// validation and the transcoders against their scalar twins, and the
// conversion of a zero-terminated text that finds its end itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

using testsupport::Hex;

namespace {

using namespace zorvplatform;

// The UTF-8 of `count` units that hold no lone surrogate.
std::string Encode(const char16_t* units, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) {
    char32_t cp = units[k];
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < count)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++k] - 0xDC00);
    utf8::AppendSequence(out, cp);
  }
  return out;
}

// ValidPrefixToUtf16 finds the end of a text itself: texts of every length around the
// one-step sizes (16 and 32 bytes), valid or cut by a fault, give the units
// of the scalar decoder whatever bytes follow the terminator, and one whose
// terminator is the last byte before an unreadable page is converted
// without touching that page.
TEST(Utf8Kernels, ValidPrefixToUtf16FindsTheEnd) {
  const std::vector<std::string> pieces = {
      "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC3", "\xF8"};
  std::mt19937 rng(11);
  std::vector<std::string> texts;
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    std::size_t length = rng() % 41;
    while (s.size() < length) s += pieces[rng() % (round % 2 ? 4 : pieces.size())];
    texts.push_back(s.substr(0, length));
  }
  auto expected = [](const std::string& s) {
    std::vector<char16_t> units(s.size());
    units.resize(utf8::DecodeValidPrefixScalar(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                                               units.data()));
    return std::u16string(units.begin(), units.end());
  };
  for (const std::string& s : texts) {
    std::string followed = s + '\0' + std::string(40, '\xC3');
    ASSERT_EQ(utf8::ValidPrefixToUtf16(followed.c_str()), expected(s)) << Hex(s);
  }
#if !defined(_WIN32)
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* area = static_cast<char*>(map);
  ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
  for (const std::string& s : texts) {
    char* text = area + page - s.size() - 1;
    std::memcpy(text, s.c_str(), s.size() + 1);
    ASSERT_EQ(utf8::ValidPrefixToUtf16(text), expected(s)) << Hex(s);
  }
  munmap(map, 2 * page);
#endif
}

// The block-wise scan and the byte-wise one agree, with faults and cut
// sequences on and around every block boundary.
TEST(Utf8Kernels, BlockScanMatchesScalarScan) {
  const std::vector<std::string> chars = {
      "a",           "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF",
      "\xEF\xBF\xBF"};
  const std::vector<std::string> faults = {"\x80",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xF0\x9F\x98",
                                           "\xC0\x80",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80",
                                           "\xF5",
                                           "\xFF",
                                           "\xC3"
                                           "a"};
  std::mt19937 rng(99);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    std::size_t length = 16 + rng() % 120;
    bool ascii_heavy = rng() % 2;
    while (s.size() < length) s += ascii_heavy && rng() % 4 ? "x" : chars[rng() % chars.size()];
    if (rng() % 4) s.insert(rng() % (s.size() + 1), faults[rng() % faults.size()]);
    if (rng() % 4 == 0) s.resize(rng() % (s.size() + 1));
    auto* p = reinterpret_cast<const unsigned char*>(s.c_str());
    ASSERT_EQ(utf8::ValidPrefix(p, s.size()), utf8::ValidPrefixScalar(p, s.size())) << Hex(s);
  }
}

// The one-pass transcoder on every path (scalar, SSE2, SSSE3 blocks, AVX-512
// windows) gives the same units, stops at the end of the strictly valid
// prefix (its units encode exactly those bytes again) and reads and writes
// nothing past the n bytes and units it is given; faults and cut sequences
// fall on and around the 16-byte steps, the 32- and 64-byte windows and the
// end.
TEST(Utf8Kernels, TranscoderMatchesScalarTwin) {
  const std::vector<std::string> pieces = {"a",
                                           "0123456789abcdefghij",
                                           "The quick brown fox ",
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xED\x9F\xBF",
                                           "\xEE\x80\x80",
                                           "\xF4\x8F\xBF\xBF",
                                           "\xEF\xBF\xBF",
                                           "\xC2\x80",
                                           "\xE0\xA0\x80",
                                           "\xF0\x90\x80\x80"};
  const std::vector<std::string> faults = {"\x80",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xF0\x9F\x98",
                                           "\xC0\x80",
                                           "\xC1\xBF",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xF0\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\xF8",
                                           "\xFF",
                                           "\xF7\xBF\xBF\xBF",
                                           "\xF8\x90\x80\x80",
                                           "\xFB\xBF\xBF\xBF",
                                           "\xC3"
                                           "a",
                                           "\xE2\x82"
                                           "a"};
  std::mt19937 rng(7);
  // The last rounds are texts of at most 20 bytes, which short inputs take
  // in one step.
  for (int round = 0; round < 40000; ++round) {
    std::string s;
    std::size_t length = round < 30000 ? rng() % 200 : rng() % 20;
    while (s.size() < length) s += pieces[rng() % pieces.size()];
    if (rng() % 3) s.insert(rng() % (s.size() + 1), faults[rng() % faults.size()]);
    if (rng() % 3 == 0) s.resize(rng() % (s.size() + 1));
    // Input and output in blocks of their exact size, so that a read or
    // write past either end is an overrun the sanitizer sees.
    std::size_t n = s.size();
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[n]);
    std::memcpy(bytes.get(), s.data(), n);
    const unsigned char* p = bytes.get();
    std::vector<char16_t> fast(n), slow(n), plain(n), blocks(n), windows(n);
    std::size_t fast_units = utf8::DecodeValidPrefix(p, n, fast.data());
    std::size_t slow_units = utf8::DecodeValidPrefixScalar(p, n, slow.data());
    std::size_t plain_units = utf8::DecodeValidPrefixByLead(p, n, plain.data());
    // The SIMD paths this processor has (the units are unset otherwise).
    std::size_t blocks_units = slow_units, windows_units = slow_units;
    if (!utf8::DecodeValidPrefixBlocks(p, n, blocks.data(), blocks_units)) blocks = slow;
    if (!utf8::DecodeValidPrefixWindows(p, n, windows.data(), windows_units)) windows = slow;
    for (const auto* path : {&fast, &plain, &blocks, &windows}) {
      std::size_t units = path == &fast     ? fast_units
                          : path == &plain  ? plain_units
                          : path == &blocks ? blocks_units
                                            : windows_units;
      ASSERT_EQ(units, slow_units) << Hex(s);
      ASSERT_TRUE(std::equal(path->begin(), path->begin() + units, slow.begin())) << Hex(s);
    }
    ASSERT_EQ(Encode(fast.data(), fast_units), s.substr(0, utf8::ValidPrefixScalar(p, n))) << Hex(s);
  }
}

}  // namespace
