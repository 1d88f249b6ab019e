#include "libplatform/core.h"
#include "tests/support/test_support.h"

namespace {

TEST(Parsers, UnsignedSixtyFour) {
  struct Row {
    const WCHAR* text;
    unsigned long long want;
  } rows[] = {
      {u"  +42xyz", 42},
      {u"-5", 0},
      {u"18446744073709551615", 18446744073709551615ull},
      {u"18446744073709551616", 18446744073709551615ull},
      {u"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
       18446744073709551615ull},
      {u"12 34", 12},
      {u"0x1F", 0},
      {u"017", 17},
      {u"\u3000\u00a0 7", 7},
      {u"+ 7", 0},
      {u"1\u0663", 1},  // a digit of another script ends the number
      {u"", 0},
      {nullptr, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(_ttoull(row.text), row.want) << testsupport::U8(row.text);
}

TEST(Parsers, SignedSixtyFour) {
  struct Row {
    const WCHAR* text;
    long long want;
  } rows[] = {
      {u"-17", -17},
      {u"9223372036854775807", INT64_MAX},
      {u"9223372036854775808", INT64_MAX},
      {u"23058430092136939520", INT64_MAX},
      {u"-9223372036854775808", INT64_MIN},
      {u"-9223372036854775809", INT64_MIN},
      {u"-23058430092136939520", INT64_MIN},
      {u"+-5", 0},
      {u"-", 0},
      {u" \t-0012x", -12},
      {nullptr, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(_ttoll(row.text), row.want) << testsupport::U8(row.text);
}

TEST(Parsers, ThirtyTwoBitForms) {
  EXPECT_EQ(_ttoul(u"4294967296"), 4294967295ul);
  EXPECT_EQ(_ttoul(u"4294967295"), 4294967295ul);
  EXPECT_EQ(_ttoui(u"4294967296"), 4294967295u);
  EXPECT_EQ(_ttoui(u"123"), 123u);
  EXPECT_EQ(_ttoul(u""), 0ul);
  EXPECT_EQ(_ttoui(nullptr), 0u);
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(NaturalCompare, OrdersLikeAFileBrowser) {
  struct Row {
    const WCHAR* a;
    const WCHAR* b;
    int want;
  } rows[] = {
      {u"file2", u"file10", -1}, {u"File1", u"file1", 0},   {u"a", u"B", -1},
      {u"x9y", u"x10a", -1},     {u"x007", u"x7", 0},       {u"abc", u"abcd", -1},
      {u"", u"", 0},             {u"", u"a", -1},           {u"2", u"a", -1},
      {u"v1.10", u"v1.9", 1},    {u"99999999999999999999999", u"100000000000000000000000", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testsupport::U8(row.a) + " vs " + testsupport::U8(row.b));
    EXPECT_EQ(Sign(_NaturalCompare(row.a, row.b)), row.want);
    EXPECT_EQ(Sign(_NaturalCompare(row.b, row.a)), -row.want);
  }
}

TEST(HashCString, FnvOneAOverUtf16LittleEndian) {
  using zorvplatform::HashCString;
  EXPECT_EQ(HashCString(u""), 0x811C9DC5u);
  EXPECT_EQ(HashCString(u"abc"), 0xAE1E997Du);
  EXPECT_NE(HashCString(u"A"), HashCString(u"a"));
  // Byte order: U+0100 is hashed as 00 01, U+0001 as 01 00.
  EXPECT_NE(HashCString(u"\u0100"), HashCString(u"\u0001"));
  std::uint32_t h = 0x811C9DC5u;
  for (unsigned char byte : {0x00, 0x01}) h = (h ^ byte) * 0x01000193u;
  EXPECT_EQ(HashCString(u"\u0100"), h);
  // Only up to the first zero unit.
  EXPECT_EQ(HashCString(CString(u"ab\0cd", 5)), HashCString(u"ab"));
}

TEST(Guid, NullGeneratedAndText) {
  using zorvplatform::guid_t;
  guid_t a, b(false);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(testsupport::U8(a.ToString()), "00000000-0000-0000-0000-000000000000");

  guid_t g(true), h(true);
  EXPECT_FALSE(g.IsEmpty());
  EXPECT_FALSE(g == h);
  CString text = g.ToString();
  EXPECT_EQ(text.GetLength(), 36);
  EXPECT_EQ(text[14], u'4');  // version 4
  EXPECT_NE(CString(u"89ab").Find(text[19]), -1);  // RFC variant

  GUID raw{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  guid_t c(raw);
  EXPECT_EQ(testsupport::U8(c.ToString()), "01234567-89ab-cdef-0123-456789abcdef");
  guid_t d(raw);
  d.Data4[7] ^= 1;
  EXPECT_FALSE(c == d);
  d = c;
  EXPECT_TRUE(c == d);
}

}  // namespace
