// CUtf8String reading side: strict check, decoding, iteration, ToWide, and
// an outside oracle (Python's strict UTF-8 decoder) for the check and the
// UTF-16 output. The kernels' own paths are tested beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libplatform/utf8_string.h"
#include "platform/base/utf8_internal.h"
#include "tests/support/test_support.h"

using testsupport::Hex;
using testsupport::Hex16;

namespace {

// utf8_check sees the text only up to its first zero byte and returns the byte length of the
// longest strictly valid prefix.
unsigned Check(const std::string& bytes) {
  return CUtf8String::utf8_check(reinterpret_cast<const unsigned char*>(bytes.c_str()));
}

// Each ++ advances by StepLength and each * decodes through DecodeUnit, so a four-byte sequence
// yields one '?' unit rather than a surrogate pair.
std::vector<WCHAR> Iterate(const CUtf8String& s) {
  std::vector<WCHAR> units;
  for (auto it = s.begin(); it != s.end(); ++it) units.push_back(*it);
  return units;
}

TEST(Utf8Decode, StrictCheck) {
  struct Row {
    std::string in;
    unsigned valid;
  };
  // valid counts bytes, not characters: "a\xC3" gives 1 because the trailing lead has no
  // continuation byte. In the long row, 40 + 2 + 33 = 75 bytes come before 0xFF.
  const std::vector<Row> rows = {
      {"abc", 3},
      {"a\xC3", 1},
      {"\xC0\x80", 0},
      {"\xC1\xBF", 0},
      {"\xE0\x9F\xBF", 0},
      {"\xE0\xA0\x80", 3},
      {"\xED\xA0\x80", 0},
      {"\xED\x9F\xBF", 3},
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xF0\x90\x80\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF4\x90\x80\x80", 0},
      {"\xF5\x80\x80\x80", 0},
      {"\xF8\x88\x80\x80\x80", 0},
      {"\xEF\xBF\xBF", 3},
      {"\xEF\xBF\xBE", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"a\x80"
       "b",
       1},
      {"", 0},
      {"h\xC3\xA9", 3},
      {"\xE2\x82", 0},
      {"\xC3\xA9\xE2\x82", 2},
      {std::string(40, 'x') + "\xC3\xA9" + std::string(33, 'y') + "\xFF" + std::string(20, 'z'), 75},
      {std::string(31, 'x') + "\xE2\x82\xAC", 34},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Hex(r.in));
    EXPECT_EQ(Check(r.in), r.valid);
    // The non-const overload must agree; the copy supplies writable bytes.
    std::string copy = r.in;
    EXPECT_EQ(CUtf8String::utf8_check(reinterpret_cast<unsigned char*>(copy.data())), r.valid);
  }
  EXPECT_EQ(CUtf8String::utf8_check(static_cast<const unsigned char*>(nullptr)), 0u);
}

TEST(Utf8Decode, LengthAndIteration) {
  // The sequences are 2, 3 and 4 bytes long, so the length is 3, and the last decodes to '?'
  // because DecodeUnit returns it for any length of 4 or more.
  CUtf8String s("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(s.GetLength(), 3u);
  EXPECT_EQ(Iterate(s), (std::vector<WCHAR>{0x00E9, 0x20AC, 0x003F}));
  EXPECT_EQ(CUtf8String("h\xC3\xA9").GetLength(), 2u);

  CUtf8String empty;
  // On an empty string the iterator sits on the terminator: * decodes it to 0, and ++ steps by
  // StepLength 0, so it stays at end.
  EXPECT_TRUE(empty.begin() == empty.end());
  auto end = empty.end();
  EXPECT_EQ(*end, 0);
  ++end;
  EXPECT_TRUE(end == empty.end());

  // Postfix returns the old position; assignment copies.
  CUtf8String ab("ab");
  auto it = ab.begin();
  auto old = it++;
  EXPECT_EQ(*old, _T('a'));
  EXPECT_EQ(*it, _T('b'));
  old = it;
  EXPECT_TRUE(old == it);
  // A null position decodes to 0, and ++ skips the step, so the iterator stays null.
  CUtf8String::const_iterator null_it(nullptr);
  EXPECT_EQ(*null_it, 0);
  ++null_it;
  EXPECT_TRUE(null_it == CUtf8String::const_iterator(nullptr));

  // Stray bytes yield their sign-extended value; raw content may end in the
  // middle of a sequence, and the walk still stops at the terminator.
  struct Row {
    std::string raw;
    unsigned length;
    std::vector<WCHAR> units;
  };
  // A lone byte is sign-extended: 0x80 gives 0xFF80. For "a\xC3", StepLength stops at the zero
  // byte and DecodeUnit decodes {C3, 0, 0} as two bytes: (0xC3 & 0x1F) << 6 = 0xC0. For
  // "a\xE2\x82" the decoded bytes are {E2, 82, 0}: 0x2000 | 0x80 = 0x2080.
  const std::vector<Row> rows = {
      {"\x80\xFE\xFF", 3, {0xFF80, 0xFFFE, 0xFFFF}},
      {"a\xC3", 2, {_T('a'), 0x00C0}},
      {"a\xE2\x82", 2, {_T('a'), 0x2080}},
      {"a\xE2", 2, {_T('a'), 0x2000}},
      {"\xF0\x9F", 1, {_T('?')}},
      {"\xF8\x88\x80\x80\x80"
       "a",
       2,
       {_T('?'), _T('a')}},
      {"\xFC\x84\x80\x80\x80\x80", 1, {_T('?')}},
      {"\xC3"
       "A",
       1,
       {0x00C1}},  // following bytes are masked, not tested
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Hex(r.raw));
    // Built from a std::string, the bytes are moved in unrepaired; a const char* would have turned
    // them into '?'.
    CUtf8String raw{std::string(r.raw)};
    EXPECT_EQ(raw.GetLength(), r.length);
    EXPECT_EQ(Iterate(raw), r.units);
  }
}

TEST(Utf8Decode, ConvertToUtf16) {
  EXPECT_EQ(CUtf8String::ConvertToUtf16("\xF0\x9F\x98\x80"), _T('?'));
  EXPECT_EQ(CUtf8String::ConvertToUtf16("\x80"), 0xFF80);
  EXPECT_EQ(CUtf8String::ConvertToUtf16(""), 0);
  EXPECT_EQ(CUtf8String::ConvertToUtf16(nullptr), 0);
  EXPECT_EQ(CUtf8String::ConvertToUtf16("\xE2\x82\xAC"), 0x20AC);
  // DecodeUnit does not validate, so this overlong sequence's value bits, all zero, give 0.
  EXPECT_EQ(CUtf8String::ConvertToUtf16("\xE0\x80\x80"), 0);  // overlong, decoded as it stands
  // StepLength is 1 here, so {E2, 0, 0} is decoded and (0x02 << 12) gives 0x2000 without reading
  // past the terminator.
  EXPECT_EQ(CUtf8String::ConvertToUtf16("\xE2"), 0x2000);     // cut short: no read past the end
}

TEST(Utf8Decode, ToWide) {
  struct Row {
    std::string in;
    zorvplatform::WString out;
  };
  // ToWide keeps only the strictly valid prefix: the encoded surrogate after 'a' ends the output
  // at "a", while four-byte sequences become surrogate pairs.
  const std::vector<Row> rows = {
      {"\xF0\x9F\x98\x80", _T("\xD83D\xDE00")},
      {"a\xED\xA0\x80"
       "b",
       _T("a")},
      {"a\xC3", _T("a")},
      {"\xF4\x8F\xBF\xBF", _T("\xDBFF\xDFFF")},
      {"h\xC3\xA9\xE2\x82\xAC", _T("h\u00E9\u20AC")},
      {"", _T("")},
      {std::string(37, 'q') + "\xC3\xA9", zorvplatform::WString(37, _T('q')) + _T("\u00E9")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Hex(r.in));
    // The static form and the member form must give the same units.
    EXPECT_EQ(Hex16(zorvplatform::AsWchar(CUtf8String::ToWide(r.in.c_str()))), Hex16(r.out));
    EXPECT_EQ(Hex16(zorvplatform::AsWchar(CUtf8String{std::string(r.in)}.ToWide())), Hex16(r.out));
  }
  EXPECT_TRUE(CUtf8String::ToWide(nullptr).empty());

  // The char16_t constructor encodes the lone low surrogate as three bytes; the strict ToWide
  // rejects them and returns empty, while GetLength's table walk still counts one character.
  CUtf8String lone(_T('\xDC00'));
  EXPECT_EQ(testsupport::Hex(std::string(lone.c_str())), "ed b0 80");
  EXPECT_TRUE(lone.ToWide().empty());
  EXPECT_EQ(lone.GetLength(), 1u);
}

TEST(Utf8Decode, CStringConversions) {
  using namespace zorvplatform;
  EXPECT_EQ(CStringFromUtf8String("\xC3\xA9"), CString(_T("\u00E9")));
  EXPECT_EQ(CStringFromUtf8String(CUtf8String("a\xF0\x9F\x98\x80")), CString(_T("a\xD83D\xDE00")));
  EXPECT_TRUE(CStringFromUtf8String(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(CStringFromUtf16String(nullptr).IsEmpty());
  // The UTF-16 to CString conversion copies units unchanged, keeping the lone surrogate.
  EXPECT_EQ(CStringFromUtf16String(_T("x\xD800y")), CString(_T("x\xD800y")));
}

// --- Oracle: Python's strict UTF-8 decoder.

// The shared reference data beside the checkout; PLATFORM_SHARED_DIR in the
// environment overrides it (for work trees that sit elsewhere).
std::string SharedData(const std::string& name) {
  // When set, the environment variable overrides the compiled-in directory.
  const char* dir = std::getenv("PLATFORM_SHARED_DIR");
  return std::string(dir != nullptr ? dir : PLATFORM_SHARED_DIR) + "/data/" + name;
}

// Byte strings without zero bytes: random bytes, random code points of every
// length, and the boundary sequences a decoder gets wrong, mixed.
std::vector<std::string> OracleInputs() {
  // Boundary and broken sequences: overlong forms, encoded surrogates, code points just above the
  // limit, bare continuation bytes and truncated leads.
  std::vector<std::string> pieces = {
      "\xC2\x80",
      "\xDF\xBF",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\xA0\x80",
      "\xE0\x9F\xBF",
      "\xED\x9F\xBF",
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "\xEE\x80\x80",
      "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xFE",
      "\xFF",
      "\x80",
      "\xBF",
      "\xC3",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "a",
      "\x7F",
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
  };
  // A fixed seed keeps the 3000 random inputs the same on every run.
  std::mt19937 rng(20260);
  // Uniform over 0..n-1, so n must be at least 1; pick(12) can give 0 parts, which makes an empty
  // input.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // Code points go through CUtf8String's char32_t constructor; every drawn code point is at least
  // 1, so no zero byte is produced.
  auto encode = [](char32_t cp) {
    std::u32string one(1, cp);
    return std::string(CUtf8String(one.c_str()).c_str());
  };
  std::vector<std::string> inputs;
  for (const auto& p : pieces) inputs.push_back(p);
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    std::size_t parts = pick(12);
    for (std::size_t k = 0; k < parts; ++k) {
      switch (pick(5)) {
        case 0:
          s += pieces[pick(pieces.size())];
          break;
        case 1:
          // Bytes 1 through 255: a zero would end the c_str-based checks early.
          s += static_cast<char>(1 + pick(255));
          break;
        case 2:
          s += encode(static_cast<char32_t>(1 + pick(0x7FF)));
          break;
        case 3:
          // Draws code points from 0x800 up to 0x10FFFE; surrogates encode as three bytes, which
          // the strict decoder must reject.
          s += encode(static_cast<char32_t>(0x800 + pick(0x10FFFF - 0x800)));  // surrogates included
          break;
        default:
          // A run of 1 to 20 copies of one lowercase letter.
          s += std::string(1 + pick(20), static_cast<char>('a' + pick(26)));
      }
    }
    inputs.push_back(s);
  }
  // Every line of the stress-test file as well.
  std::ifstream fixture(SharedData("UTF-8-test.txt"), std::ios::binary);
  // getline drops the newline, and each line is cut at its first zero byte because the checks stop
  // there; a missing fixture adds no lines.
  std::string line;
  while (std::getline(fixture, line)) inputs.push_back(line.substr(0, line.find('\0')));
  return inputs;
}

TEST(Utf8Decode, MatchesPythonStrictDecoder) {
  SKIP_ON_WINDOWS("runs python3, a tool of the build machine");
  std::vector<std::string> inputs = OracleInputs();
  // The pieces and random texts make 3029 inputs, so passing needs at least 72 fixture lines,
  // which catches an absent fixture.
  ASSERT_GT(inputs.size(), 3100u) << "fixture missing: " << SharedData("UTF-8-test.txt");
  std::string request;
  // One input per line as hex; bytes.fromhex ignores the spaces Hex puts between bytes, and an
  // empty input becomes an empty line.
  for (const auto& s : inputs) request += Hex(s) + "\n";
  // On failure e.start is the offset of the first invalid byte, which is the valid prefix length;
  // the prefix is decoded and printed as big-endian UTF-16 hex after the count.
  const char* script =
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    b = bytes.fromhex(line)\n"
      "    try:\n"
      "        n = len(b)\n"
      "        t = b.decode('utf-8')\n"
      "    except UnicodeDecodeError as e:\n"
      "        n = e.start\n"
      "        t = b[:n].decode('utf-8')\n"
      "    print(n, t.encode('utf-16-be').hex())\n";
  // The request goes through a file: it is larger than a pipe holds.
  testsupport::TempDir dir;
  dir.WriteFile("request.txt", request);
  // The script reads the request file named in its first argument.
  auto result = testsupport::RunChild({"python3", "-c", script, dir.Path("request.txt")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream answers(result.out);
  for (const auto& s : inputs) {
    unsigned expected_len = 0;
    std::string expected_hex;
    ASSERT_TRUE(answers >> expected_len);
    // An empty decode prints "n " with nothing after it, so after the space getline reads an empty
    // string.
    if (answers.peek() == ' ') answers.get();
    std::getline(answers, expected_hex);
    SCOPED_TRACE(Hex(s));
    EXPECT_EQ(Check(s), expected_len);
    zorvplatform::WString wide(zorvplatform::AsWchar(CUtf8String::ToWide(s.c_str())));
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    // Each unit is printed as four lowercase hex digits, most significant first, to match Python's
    // big-endian hex.
    for (WCHAR u : wide)
      for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(u >> shift) & 0xF];
    EXPECT_EQ(hex, expected_hex);
    // The scalar kernel, given the explicit size, must give the same prefix length as the oracle.
    EXPECT_EQ(
        zorvplatform::utf8::ValidPrefixScalar(reinterpret_cast<const unsigned char*>(s.c_str()), s.size()),
        expected_len);
  }
}

}  // namespace
