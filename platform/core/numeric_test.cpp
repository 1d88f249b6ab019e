/*
 * Checks the saturating parsers row by row against expected values, HashCString against
 * hand-computed FNV-1a values, and guid_t's null, generated and copied forms. A failing row prints
 * its input as UTF-8.
 */
#include "libplatform/core.h"
#include "tests/support/test_support.h"

namespace {

// The rows show that leading U+3000 and U+00A0 count as white space. A space after the sign, a hex
// prefix or a non-ASCII digit ends the number, and a leading zero does not make it octal.
TEST(Parsers, UnsignedSixtyFour) {
  struct Row {
    const WCHAR* text;
    unsigned long long want;
  } rows[] = {
      {_T("  +42xyz"), 42},
      {_T("-5"), 0},
      {_T("18446744073709551615"), 18446744073709551615ull},
      {_T("18446744073709551616"), 18446744073709551615ull},
      {_T("99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"),
       18446744073709551615ull},
      {_T("12 34"), 12},
      {_T("0x1F"), 0},
      {_T("017"), 17},
      {_T("\u3000\u00a0 7"), 7},
      {_T("+ 7"), 0},
      {_T("1\u0663"), 1},  // a digit of another script ends the number
      {_T(""), 0},
      {nullptr, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(_ttoull(row.text), row.want) << testsupport::U8(row.text);
}

// Past either limit, even by far as in the twenty-digit rows, the result stays at INT64_MAX or
// INT64_MIN rather than wrapping.
TEST(Parsers, SignedSixtyFour) {
  struct Row {
    const WCHAR* text;
    long long want;
  } rows[] = {
      {_T("-17"), -17},
      {_T("9223372036854775807"), INT64_MAX},
      {_T("9223372036854775808"), INT64_MAX},
      {_T("23058430092136939520"), INT64_MAX},
      {_T("-9223372036854775808"), INT64_MIN},
      {_T("-9223372036854775809"), INT64_MIN},
      {_T("-23058430092136939520"), INT64_MIN},
      {_T("+-5"), 0},
      {_T("-"), 0},
      {_T(" \t-0012x"), -12},
      {nullptr, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(_ttoll(row.text), row.want) << testsupport::U8(row.text);
}

TEST(Parsers, ThirtyTwoBitForms) {
  // One above the 32-bit maximum clamps to 4294967295 instead of wrapping to 0.
  EXPECT_EQ(_ttoul(_T("4294967296")), 4294967295ul);
  EXPECT_EQ(_ttoul(_T("4294967295")), 4294967295ul);
  EXPECT_EQ(_ttoui(_T("4294967296")), 4294967295u);
  EXPECT_EQ(_ttoui(_T("123")), 123u);
  EXPECT_EQ(_ttoul(_T("")), 0ul);
  EXPECT_EQ(_ttoui(nullptr), 0u);
}

TEST(HashCString, FnvOneAOverUtf16LittleEndian) {
  using zorvplatform::HashCString;
  EXPECT_EQ(HashCString(_T("")), 0x811C9DC5u);
  EXPECT_EQ(HashCString(_T("abc")), 0xAE1E997Du);
  EXPECT_NE(HashCString(_T("A")), HashCString(_T("a")));
  // Byte order: U+0100 is hashed as 00 01, U+0001 as 01 00.
  EXPECT_NE(HashCString(_T("\u0100")), HashCString(_T("\u0001")));
  // Builds the expected hash by hand: the offset basis, then the low byte 00 and the high byte 01
  // of U+0100.
  std::uint32_t h = 0x811C9DC5u;
  for (unsigned char byte : {0x00, 0x01}) h = (h ^ byte) * 0x01000193u;
  EXPECT_EQ(HashCString(_T("\u0100")), h);
  // Only up to the first zero unit.
  EXPECT_EQ(HashCString(CString(_T("ab\0cd"), 5)), HashCString(_T("ab")));
}

TEST(Guid, NullGeneratedAndText) {
  using zorvplatform::guid_t;
  // Both the default constructor and the false argument give the null value, which compares equal.
  guid_t a, b(false);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(testsupport::U8(a.ToString()), "00000000-0000-0000-0000-000000000000");

  guid_t g(true), h(true);
  EXPECT_FALSE(g.IsEmpty());
  EXPECT_FALSE(g == h);
  CString text = g.ToString();
  EXPECT_EQ(text.GetLength(), 36);
  // In the 36-character text, index 14 holds the version digit and index 19 the variant digit,
  // which must be 8, 9, a or b.
  EXPECT_EQ(text[14], _T('4'));  // version 4
  EXPECT_NE(CString(_T("89ab")).Find(text[19]), -1);  // RFC variant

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
