// CUtf8String storage: the loose check, repair and cut, the encoders, the
// value semantics.
#include "libplatform/utf8_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using testsupport::Hex;

namespace {

// Reads exactly size() bytes, showing the stored bytes as they are.
std::string Bytes(const CUtf8String& s) { return std::string(s.c_str(), s.size()); }

// Comparing hex dumps makes a failure show the bytes readably.
#define EXPECT_BYTES(expected, actual) EXPECT_EQ(Hex(expected), Hex(Bytes(actual)))

// Reaches the protected conversions.
struct Probe : CUtf8String {
  using CUtf8String::_assign;
  using CUtf8String::_FromWide;
  using CUtf8String::_Truncate;
};

TEST(Utf8String, SequenceLengthTable) {
  struct Row {
    int from, to, length;
  };
  // Together the rows cover all 256 byte values; 0x00 alone has length 0, and bare continuation
  // bytes and 0xFE/0xFF count as 1.
  const Row rows[] = {{0x00, 0x00, 0}, {0x01, 0x7F, 1}, {0x80, 0xBF, 1}, {0xC0, 0xDF, 2}, {0xE0, 0xEF, 3},
                      {0xF0, 0xF7, 4}, {0xF8, 0xFB, 5}, {0xFC, 0xFD, 6}, {0xFE, 0xFF, 1}};
  for (const Row& r : rows)
    for (int b = r.from; b <= r.to; ++b) {
      EXPECT_EQ(CUtf8String::utf8_sequence_lengths[b], r.length) << b;
      // GetSequenceLen takes a plain char, so bytes above 0x7F pass through a possibly signed char
      // and must still index the table correctly.
      EXPECT_EQ(CUtf8String::GetSequenceLen(static_cast<char>(b)), unsigned(r.length)) << b;
    }
  // This exact value is what the const char* constructor treats as "no limit", which selects
  // repair instead of cutting.
  EXPECT_EQ(CUtf8String::default_max_utf8_bytes, 0xFFFFFFFFu);
}

// The byte-text constructor: the default limit repairs, any other cuts.
TEST(Utf8String, RepairAndCut) {
  struct Row {
    std::string in;
    unsigned limit;
    std::string out;
  };
  const unsigned kNone = CUtf8String::default_max_utf8_bytes;
  const std::vector<Row> rows = {
      {"h\xC3\xA9", kNone, "h\xC3\xA9"},
      {"\xC3\xA9\xFF", kNone, "???"},  // the whole text is repaired
      {"a\xFF"
       "b",
       kNone, "a?b"},
      {"abc\xC3", kNone, "abc?"},
      {"\xC3", kNone, "?"},
      {"\xC0\x80", kNone, "??"},  // C0/C1 are never lead bytes
      {"\xF5\x80\x80\x80", kNone, "????"},
      {"\xE2\x82", kNone, "??"},
      {"\xE0\x80\x80", kNone, "\xE0\x80\x80"},  // loose: overlong passes
      {"\xED\xA0\x80", kNone, "\xED\xA0\x80"},  // loose: surrogate passes
      {"\xF4\x90\x80\x80", kNone, "\xF4\x90\x80\x80"},
      {"\xC3\xA9\xFF", 100, "\xC3\xA9"},
      {"a\xFF"
       "b",
       100, "a"},
      {"\xC3", 100, ""},
      {"ab\xFF"
       "cd",
       10, "ab"},
      {"h\xC3\xA9", 2, "h"},
      {"h\xC3\xA9", 3, "h\xC3\xA9"},
      {"abc", 0, ""},
      {"\xC3\xA9\xFF", 0xFFFFFFFE, "\xC3\xA9"},  // only 0xFFFFFFFF repairs
      {"", kNone, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Hex(r.in) + " limit " + std::to_string(r.limit));
    EXPECT_BYTES(r.out, CUtf8String(r.in.c_str(), r.limit));
  }
  // A null text gives an empty string, with or without a limit.
  EXPECT_TRUE(CUtf8String(static_cast<const char*>(nullptr), 5).empty());
  EXPECT_TRUE(CUtf8String(static_cast<const char*>(nullptr)).empty());
}

TEST(Utf8String, AssignFromOwnBytes) {
  CUtf8String s("h\xC3\xA9\xFF");
  EXPECT_BYTES("h???", s);
  // Built from a std::string, the stored bytes are unrepaired until reassigned through c_str().
  CUtf8String t(std::string("x\xC3\xA9\xFF"));
  // The repair is built in a separate string and swapped in, so reading from the string's own
  // storage works.
  t = t.c_str();  // repaired from its own storage
  EXPECT_BYTES("x???", t);
  t = t.c_str() + 1;
  EXPECT_BYTES("???", t);
}

TEST(Utf8String, WideEncoding) {
  struct Row {
    zorvplatform::WString in;
    unsigned limit;
    std::string out;
  };
  const unsigned kNone = CUtf8String::default_max_utf8_bytes;
  // Lone surrogates become three bytes each. In the D800 D800 DC00 row, the first D800 is unpaired
  // and the second pairs with DC00.
  const std::vector<Row> rows = {
      {_T("h\u00E9\u20AC"), kNone, "h\xC3\xA9\xE2\x82\xAC"},
      {_T("\xD83D\xDE00"), kNone, "\xF0\x9F\x98\x80"},
      {_T("\xDC00"), kNone, "\xED\xB0\x80"},    // lone low surrogate
      {_T("\xD83D"), kNone, "\xED\xA0\xBD"},    // high surrogate before the end
      {_T("\xD83Dx"), kNone, "\xED\xA0\xBDx"},  // unpaired high: the next unit survives
      {_T("\xD800\xD800\xDC00"), kNone, "\xED\xA0\x80\xF0\x90\x80\x80"},
      // Runs of ASCII long enough to be taken four units at a time, broken
      // by a character, a pair across a run's end and a lone surrogate last.
      {_T("abcdefg\u00E9hijklmn"), kNone, "abcdefg\xC3\xA9hijklmn"},
      {_T("abc\xD83D\xDE00"
          "defghij"),
       kNone,
       "abc\xF0\x9F\x98\x80"
       "defghij"},
      {_T("abcdefgh\xD83D"), kNone, "abcdefgh\xED\xA0\xBD"},
      {_T("\u00E9\u20AC"), 4, "\xC3\xA9"},
      {_T("\u00E9\u20AC"), 5, "\xC3\xA9\xE2\x82\xAC"},
      {_T("\u00E9\u20AC"), 3, "\xC3\xA9"},
      {_T("\u00E9\u20AC"), 1, ""},
      {_T("abc"), 0, ""},
      {_T("\U0001F600a"), 3, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testsupport::Hex16(r.in) + " limit " + std::to_string(r.limit));
    EXPECT_BYTES(r.out, CUtf8String(r.in.c_str(), r.limit));
  }
  EXPECT_TRUE(CUtf8String(static_cast<const WCHAR*>(nullptr)).empty());

  EXPECT_BYTES(
      "a\xF0\x9F\x98\x80"
      "b",
      CUtf8String(U"a\U0001F600b"));
  // Values above 0x10FFFF produce no bytes, while the units around them survive.
  const char32_t too_big[] = {U'a', 0x110000, 0xFFFFFFFF, U'b', 0};
  EXPECT_BYTES("ab", CUtf8String(too_big));
  const char32_t surrogate[] = {0xD800, 0};
  EXPECT_BYTES("\xED\xA0\x80", CUtf8String(surrogate));
  // Two euro signs need 6 bytes, so a limit of 5 keeps only one.
  EXPECT_BYTES("\xE2\x82\xAC", CUtf8String(U"\u20AC\u20AC", 5));
  EXPECT_TRUE(CUtf8String(static_cast<const char32_t*>(nullptr)).empty());
}

// Long texts go eight units at a time: random texts drawn from ASCII, two-
// and three-byte characters, pairs and lone surrogates, with runs of ASCII
// between them, against the rule taken one unit at a time, also appended to
// bytes already there.
TEST(Utf8String, WideEncodingOfLongTexts) {
  // A per-unit encoder: a high surrogate followed directly by a low one is combined into one code
  // point; every other unit, lone surrogates included, is encoded by its own value.
  auto reference = [](const zorvplatform::WString& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
      char32_t u = in[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
        u = 0x10000 + ((u - 0xD800) << 10) + (in[++i] - 0xDC00);
      if (u < 0x80) {
        out += static_cast<char>(u);
      } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | u >> 6);
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | u >> 12);
        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | u >> 18);
        out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    return out;
  };
  // Boundary units around each length change (0x7F/0x80, 0x7FF/0x800, 0xFFFF) plus both surrogate
  // halves, so pairs and lone surrogates both occur.
  const WCHAR pieces[] = {WCHAR('a'),    WCHAR(0x7F),   WCHAR(0x80),   WCHAR(0x7FF),  WCHAR(0x800),
                          WCHAR(0xFFFF), WCHAR(0xD83D), WCHAR(0xDE00), WCHAR(0xDBFF), WCHAR(0xDC00)};
  std::uint32_t seed = 12345;
  // A linear congruential step with a fixed seed; the shift drops the weak low bits.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 300; ++round) {
    zorvplatform::WString text;
    // The loop can overshoot size by one run of up to 11 'x' units.
    const std::size_t size = next() % 80;
    while (text.size() < size) {
      if (next() % 3 == 0)
        text.append(next() % 12, WCHAR('x'));
      else
        text += pieces[next() % std::size(pieces)];
    }
    SCOPED_TRACE(testsupport::Hex16(text));
    EXPECT_BYTES(reference(text), CUtf8String(text.c_str()));
    // Appending after existing bytes checks that the UTF-16 encoder writes at the old end rather
    // than at the start.
    CUtf8String appended("head");
    appended += text.c_str();
    EXPECT_BYTES("head" + reference(text), appended);
  }
}

TEST(Utf8String, SingleCharacters) {
  CUtf8String s;
  s = _T('\u20AC');
  EXPECT_BYTES("\xE2\x82\xAC", s);
  s = U'\U0001F600';
  EXPECT_BYTES("\xF0\x9F\x98\x80", s);
  s = char32_t(0x110000);
  EXPECT_BYTES("", s);
  // A single char 0xE9 is a lead byte with no continuation, so the loose scan fails and the repair
  // gives "?".
  s = '\xE9';
  EXPECT_BYTES("?", s);
  s = WCHAR(0xD800);
  EXPECT_BYTES("\xED\xA0\x80", s);
  EXPECT_BYTES("A", CUtf8String('A'));
  EXPECT_BYTES("?", CUtf8String('\x80'));
  // An empty text clears the string, so a zero char stores nothing.
  EXPECT_BYTES("", CUtf8String('\0'));
  EXPECT_BYTES("\xC3\xA9", CUtf8String(_T('\u00E9')));
}

TEST(Utf8String, Append) {
  CUtf8String s("h\xC3\xA9");
  s += '\xE9';
  EXPECT_BYTES("h\xC3\xA9?", s);
  s += '\0';
  EXPECT_BYTES("h\xC3\xA9?", s);
  s += "\xC3\xA9";
  EXPECT_BYTES("h\xC3\xA9?\xC3\xA9", s);
  // Only the appended text goes through _assign, so the bytes already stored stay as they are.
  s += "x\xFF";  // only the appended text is repaired
  EXPECT_BYTES("h\xC3\xA9?\xC3\xA9x?", s);
  s += static_cast<const char*>(nullptr);
  s += static_cast<const WCHAR*>(nullptr);
  // 1 + 2 + 1 + 2 + 2 = 8 bytes; the null appends change nothing.
  EXPECT_EQ(s.size(), 8u);

  CUtf8String w;
  w += _T('\u20AC');
  w += _T("\xD83D\xDE00");
  w += CString(_T("\u00E9"));
  // The char16_t append encodes the lone low surrogate as three bytes.
  w += _T('\xDC00');
  EXPECT_BYTES("\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9\xED\xB0\x80", w);

  CUtf8String d("ab");
  // Appending a string to itself doubles its bytes.
  d += d;
  EXPECT_BYTES("abab", d);
  // The CUtf8String operand was built from raw bytes and is appended without any check or repair.
  d += CUtf8String(std::string("\xFF", 1));  // appended unchanged
  EXPECT_BYTES("abab\xFF", d);
}

TEST(Utf8String, ValueSemantics) {
  CUtf8String s("abc");
  s = s;
  EXPECT_BYTES("abc", s);
  CUtf8String copy(s);
  // Moving out clears the source, which then stays usable.
  CUtf8String moved(std::move(s));
  EXPECT_TRUE(s.empty());  // NOLINT: a moved-from string is empty and usable
  EXPECT_BYTES("abc", moved);
  EXPECT_BYTES("abc", copy);
  s = "x";
  EXPECT_BYTES("x", s);
  s = std::move(moved);
  EXPECT_TRUE(moved.empty());  // NOLINT
  // The self-move guard leaves the bytes in place.
  s = std::move(s);
  EXPECT_BYTES("abc", s);  // NOLINT(bugprone-use-after-move): a self-move keeps the text

  std::string raw("\xFF\xC3", 2);
  // Taking a std::string keeps its bytes unrepaired and clears the source string.
  CUtf8String taken(std::move(raw));
  EXPECT_TRUE(raw.empty());  // NOLINT
  EXPECT_BYTES(std::string("\xFF\xC3"), taken);
  std::string raw2("zz");
  taken = std::move(raw2);
  EXPECT_BYTES("zz", taken);
  EXPECT_TRUE(raw2.empty());  // NOLINT

  taken.clear();
  EXPECT_EQ(taken.size(), 0u);
  EXPECT_EQ(*taken.c_str(), 0);
  // The conversion to const char* yields the stored bytes.
  EXPECT_STREQ(static_cast<const char*>(copy), "abc");
}

// _assign with a limit of 1 keeps "a". _Truncate(4) on 5 bytes keeps é, because the euro sign
// would end at byte 5. _Truncate(100) returns early, since the size is already within the limit.
// _Truncate(0) stops before the first sequence and empties the string.
TEST(Utf8String, ProtectedConversions) {
  Probe p;
  p._assign("a\xFF", 1);
  EXPECT_BYTES("a", p);
  p._assign("a\xFF");
  EXPECT_BYTES("a?", p);
  p._FromWide(_T("\u00E9\u20AC"), 2);
  EXPECT_BYTES("\xC3\xA9", p);
  p._FromWide(static_cast<const char32_t*>(nullptr), 2);
  EXPECT_TRUE(p.empty());
  p._assign("\xC3\xA9\xE2\x82\xAC");
  p._Truncate(4);
  EXPECT_BYTES("\xC3\xA9", p);
  p._Truncate(100);
  EXPECT_BYTES("\xC3\xA9", p);
  p._Truncate(0);
  EXPECT_BYTES("", p);
}

}  // namespace
