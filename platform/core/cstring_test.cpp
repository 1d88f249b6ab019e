/*
 * Tests CString formatting and editing through Fmt, a variadic wrapper over FormatV, comparing the
 * UTF-8 form of each result. The formatting rows cover printf numbers, text and characters,
 * malformed directives, argument consumption per directive, and the width and precision bound.
 * Above that bound, the string is kept and CException(-4) is thrown. The later tests cover
 * construction, slicing, in-place edits, ordinal and ASCII-folded comparison, the direct buffer,
 * the whitespace set and lossless conversion of names from UTF-8.
 */
#include <climits>

#include "libplatform/core.h"
#include "tests/support/test_support.h"

using testsupport::U8;

namespace {

// Each call formats into a fresh CString from its own va_list, so every table row is independent.
CString Fmt(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  CString s;
  s.FormatV(format, args);
  va_end(args);
  return s;
}

TEST(CStringFormat, NumbersFollowPrintf) {
  struct Row {
    CString got;
    const char* want;
  } rows[] = {
      {Fmt(_T("%d|%i|%u"), -5, 42, 7u), "-5|42|7"},
      {Fmt(_T("%5d|%-5d|%05d"), 42, 42, 42), "   42|42   |00042"},
      {Fmt(_T("%+d|% d|%+d"), 3, 3, -3), "+3| 3|-3"},
      {Fmt(_T("%x|%X|%o|%#x|%#o"), 255u, 255u, 8u, 255u, 8u), "ff|FF|10|0xff|010"},
      {Fmt(_T("%08x-%04x"), 0x1234u, 0xABu), "00001234-00ab"},
      {Fmt(_T("%.3d|%.0d|%8.3d"), 7, 0, -7), "007||    -007"},
      {Fmt(_T("%*d|%-*d|%.*d"), 4, 1, 3, 2, 3, 5), "   1|2  |005"},
      {Fmt(_T("%*d"), -4, 9), "9   "},
      {Fmt(_T("%hd|%hu"), 70000, 70000), "4464|4464"},
      {Fmt(_T("%ld|%lu"), -1, 0xFFFFFFFFu), "-1|4294967295"},
      {Fmt(_T("%lld|%llu|%I64d"), LLONG_MIN, ULLONG_MAX, 5LL), "-9223372036854775808|18446744073709551615|5"},
      {Fmt(_T("%zu"), static_cast<std::size_t>(123)), "123"},
      {Fmt(_T("%.2f|%e"), 3.14159, 1.0), "3.14|1.000000e+00"},
      {Fmt(_T("100%%")), "100%"},
  };
  for (const auto& row : rows) EXPECT_EQ(U8(row.got), row.want);
}

TEST(CStringFormat, TextAndCharacters) {
  EXPECT_EQ(U8(Fmt(_T("[%s]"), _T("h\u00e9"))), "[h\u00e9]");
  EXPECT_EQ(U8(Fmt(_T("[%5s|%-5s|%.2s]"), _T("ab"), _T("ab"), _T("abcdef"))), "[   ab|ab   |ab]");
  // A null %s argument prints "(null)".
  EXPECT_EQ(U8(Fmt(_T("[%s]"), static_cast<const WCHAR*>(nullptr))), "[(null)]");
  // %hs takes a narrow UTF-8 string and widens it, so "caf\xc3\xa9" becomes café.
  EXPECT_EQ(U8(Fmt(_T("[%hs]"), "caf\xc3\xa9")), "[caf\u00e9]");
  EXPECT_EQ(U8(Fmt(_T("[%c%c]"), _T('x'), _T('\u20ac'))), "[x\u20ac]");
  EXPECT_EQ(U8(Fmt(_T("[%3c]"), _T('x'))), "[  x]");
}

TEST(CStringFormat, MalformedFormatsAreCopied) {
  // A lone trailing %, an unknown conversion and a cut width are copied as written. A null format
  // gives empty text.
  EXPECT_EQ(U8(Fmt(_T("50%"))), "50%");
  EXPECT_EQ(U8(Fmt(_T("%q|%5"))), "%q|%5");
  EXPECT_EQ(U8(Fmt(static_cast<const WCHAR*>(nullptr))), "");
}

// Every C directive reads the argument it names, so the next one gets its own.
TEST(CStringFormat, EveryDirectiveTakesItsArgument) {
  // %n must store nothing, which is checked by `untouched` staying 7 after the rows run.
  int untouched = 7;
  long double quarter = 0.25L;
  struct Row {
    CString got;
    const char* want;
  } rows[] = {
      {Fmt(_T("%hhd|%s"), 257, _T("x")), "1|x"},
      {Fmt(_T("%hhu|%hhx|%s"), -1, 0x1FF, _T("x")), "255|ff|x"},
      {Fmt(_T("%p|%s"), reinterpret_cast<void*>(0xBEEF), _T("x")),
       sizeof(void*) == 8 ? "000000000000BEEF|x" : "0000BEEF|x"},
      {Fmt(_T("[%20p]"), static_cast<void*>(nullptr)),
       sizeof(void*) == 8 ? "[    0000000000000000]" : "[            00000000]"},
      {Fmt(_T("%n|%s"), &untouched, _T("x")), "|x"},
      {Fmt(_T("%Lf|%.1Le|%s"), quarter, quarter, _T("x")), "0.250000|2.5e-01|x"},
      {Fmt(_T("%a|%A|%s"), 1.0, 0.5, _T("x")), "0x1p+0|0X1P-1|x"},
      {Fmt(_T("%jd|%td|%I32d|%Iu|%s"), static_cast<long long>(-1), static_cast<std::ptrdiff_t>(-2), 3,
           static_cast<std::size_t>(4), _T("x")),
       "-1|-2|3|4|x"},
  };
  for (const auto& row : rows) EXPECT_EQ(U8(row.got), row.want);
  EXPECT_EQ(untouched, 7);
}

// Widths and precisions, written or passed by "*", go up to 1048576; above
// that Format reports an invalid parameter (CException(-4)) and leaves the
// string as it was.
TEST(CStringFormat, WidthsAndPrecisionsHaveOneBound) {
  // The bound is inclusive: a width of exactly 1048576 is accepted and fills that many units.
  EXPECT_EQ(Fmt(_T("%1048576d"), 1).GetLength(), 1048576);
  EXPECT_EQ(Fmt(_T("%*s"), -1048576, _T("x")).GetLength(), 1048576);
  EXPECT_EQ(Fmt(_T("%.*d"), 1048576, 1).GetLength(), 1048576);
  EXPECT_EQ(U8(Fmt(_T("%.*d|%s"), -5, 3, _T("x"))), "3|x");  // a negative precision counts as none
  // Returns the thrown error code, or 0 if nothing was thrown, and checks that the failed call
  // kept the earlier text.
  auto invalid = [](auto format) {
    CString s(_T("kept"));
    try {
      format(s);
    } catch (const zorvplatform::CException& e) {
      EXPECT_EQ(U8(s), "kept");
      return e.GetErrorCode();
    }
    return 0;
  };
  EXPECT_EQ(invalid([](CString& s) { s.Format(_T("%1048577d"), 1); }), -4);
  // A precision whose digits do not fit an int is reported like any value over the bound.
  EXPECT_EQ(invalid([](CString& s) { s.Format(_T("%.99999999999999999999d"), 1); }), -4);
  EXPECT_EQ(invalid([](CString& s) { s.Format(_T("%*s"), INT_MAX, _T("x")); }), -4);
  // The magnitude of INT_MIN, read as a left-aligned width, is over the bound.
  EXPECT_EQ(invalid([](CString& s) { s.Format(_T("%*s"), INT_MIN, _T("x")); }), -4);
  EXPECT_EQ(invalid([](CString& s) { s.AppendFormat(_T("%.*f"), 1048577, 1.0); }), -4);
}

TEST(CStringFormat, AppendFormatAndLongResults) {
  CString s(_T("a"));
  s.AppendFormat(_T("%d"), 1);
  // %0300d of 2 gives 300 units, so the total is 1 + 1 + 300 = 302.
  s.AppendFormat(_T("%0300d"), 2);
  EXPECT_EQ(s.GetLength(), 302);
  EXPECT_EQ(s.Left(3), CString(_T("a10")));
  EXPECT_EQ(s.Right(2), CString(_T("02")));
}

TEST(CString, ConstructionAndAccess) {
  EXPECT_TRUE(CString(static_cast<const WCHAR*>(nullptr)).IsEmpty());
  EXPECT_EQ(CString(_T("abcdef"), 3), CString(_T("abc")));
  EXPECT_EQ(CString(_T('x'), 3), CString(_T("xxx")));
  EXPECT_TRUE(CString(_T('x'), -1).IsEmpty());
  CString s(_T("abc"));
  EXPECT_EQ(s.GetAt(1), _T('b'));
  EXPECT_EQ(s[2], _T('c'));
  EXPECT_EQ(s.GetAt(3), 0);
  s.SetAt(0, _T('X'));
  s.SetAt(9, _T('Y'));  // out of range: ignored
  EXPECT_EQ(s, CString(_T("Xbc")));
  // The right side points one unit into s itself.
  s = s.GetString() + 1;  // assignment from its own text
  EXPECT_EQ(s, CString(_T("bc")));
  s += s;
  EXPECT_EQ(s, CString(_T("bcbc")));
  EXPECT_EQ(_T("<") + s + _T('>'), CString(_T("<bcbc>")));
}

TEST(CString, SearchAndSlice) {
  CString s(_T("a,b;c,d"));
  EXPECT_EQ(s.Find(_T(',')), 1);
  EXPECT_EQ(s.Find(_T(','), 2), 5);
  EXPECT_EQ(s.Find(_T(','), 99), -1);
  EXPECT_EQ(s.Find(_T("c,")), 4);
  EXPECT_EQ(s.FindOneOf(_T(";,")), 1);
  EXPECT_EQ(s.FindOneOf(_T("")), -1);
  EXPECT_EQ(s.ReverseFind(_T(',')), 5);
  EXPECT_EQ(s.Left(3), CString(_T("a,b")));
  EXPECT_EQ(s.Left(-2), CString());
  EXPECT_EQ(s.Left(99), s);
  EXPECT_EQ(s.Mid(4), CString(_T("c,d")));
  EXPECT_EQ(s.Mid(2, 3), CString(_T("b;c")));
  // The start clamps to 0 while the count of 2 is kept.
  EXPECT_EQ(s.Mid(-3, 2), CString(_T("a,")));
  EXPECT_EQ(s.Mid(6, 10), CString(_T("d")));
  EXPECT_EQ(s.Right(3), CString(_T("c,d")));
  EXPECT_EQ(s.Right(100), s);
}

TEST(CString, EditInPlace) {
  CString s(_T("a.b.c"));
  EXPECT_EQ(s.Replace(_T('.'), _T('/')), 2);
  EXPECT_EQ(s, CString(_T("a/b/c")));
  EXPECT_EQ(s.Replace(_T("/"), _T("::")), 2);
  EXPECT_EQ(s, CString(_T("a::b::c")));
  EXPECT_EQ(s.Replace(_T(""), _T("x")), 0);
  EXPECT_EQ(s.Replace(_T("zz"), _T("x")), 0);
  s = _T("aaa");
  // Replacements do not overlap: the first "aa" is replaced and the last "a" stays.
  EXPECT_EQ(s.Replace(_T("aa"), _T("b")), 1);
  EXPECT_EQ(s, CString(_T("ba")));
  EXPECT_EQ(s.Insert(1, _T('-')), 3);
  EXPECT_EQ(s.Insert(99, _T('!')), 4);
  EXPECT_EQ(s, CString(_T("b-a!")));

  // Trimming removes U+3000, tab, space, U+00A0, CR and LF from the ends but keeps the inner
  // space.
  CString t(_T("\u3000\t x y \u00a0\r\n"));
  EXPECT_EQ(t.Trim(), CString(_T("x y")));
  CString u(_T("path///"));
  EXPECT_EQ(u.TrimRight(_T('/')), CString(_T("path")));
}

TEST(CString, Comparisons) {
  EXPECT_LT(CString(_T("a")).Compare(_T("b")), 0);
  EXPECT_GT(CString(_T("b")).Compare(_T("a")), 0);
  EXPECT_EQ(CString(_T("a")).Compare(nullptr), 1);
  // The order is by code unit, and 'B' (0x42) is below 'a' (0x61).
  EXPECT_LT(CString(_T("B")).Compare(_T("a")), 0);  // ordinal
  EXPECT_EQ(CString(_T("Port")).CompareNoCase(_T("PORT")), 0);
  // Folding goes to lower case. If it went to upper case, 'A' (0x41) would sort before '_' (0x5F).
  EXPECT_LT(CString(_T("_x")).CompareNoCase(_T("a")), 0);  // only A-Z fold: '_' < 'a'
  EXPECT_NE(CString(_T("\u00c9")).CompareNoCase(_T("\u00e9")), 0);
  EXPECT_LT(CString(_T("ab")).CompareNoCase(_T("ABC")), 0);
}

TEST(CString, DirectBuffer) {
  CString s;
  // ReleaseBuffer without an argument cuts at the first zero unit, so zeroing p[2] in the 8-unit
  // buffer leaves "ab".
  WCHAR* p = s.GetBufferSetLength(5);
  for (int i = 0; i < 5; ++i) p[i] = static_cast<WCHAR>(_T('a') + i);
  s.ReleaseBuffer();
  EXPECT_EQ(s, CString(_T("abcde")));
  p = s.GetBufferSetLength(8);
  p[2] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, CString(_T("ab")));
  s.GetBufferSetLength(4);
  // An explicit length keeps exactly that many units.
  s.ReleaseBuffer(1);
  EXPECT_EQ(s, CString(_T("a")));
}

TEST(TextHelpers, WhiteSpaceIsTheWindowsSet) {
  // U+0085, U+200B and U+FEFF are excluded from the whitespace set, although U+00A0 and U+3000 are
  // in it.
  for (int c : {0x09, 0x0A, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(zorvplatform::IsWhiteSpace(static_cast<WCHAR>(c))) << std::hex << c;
  for (int c : {0x00, 0x08, 0x0E, 0x1F, 0x85, 0x200B, 0xFEFF, 0x61})
    EXPECT_FALSE(zorvplatform::IsWhiteSpace(static_cast<WCHAR>(c))) << std::hex << c;
  EXPECT_FALSE(zorvplatform::IsDigit(_T('\u0663')));  // Arabic-Indic three
}

TEST(Names, ConvertLosslessly) {
  // Several cases are invalid UTF-8 (a stray FF FE, an overlong C0 AF, an encoded surrogate, a cut
  // sequence, a lone continuation byte). Each must come back byte for byte.
  const std::string cases[] = {
      "plain",        "caf\xc3\xa9",          "\xf0\x9f\x98\x80", "bad\xff\xfe", "\xc0\xaf",  // overlong
      "\xed\xa0\x80",  // encoded surrogate
      "cut\xe2\x82",  std::string("\x80", 1),
  };
  for (const auto& bytes : cases) {
    CString name = zorvplatform::NameFromUtf8(bytes);
    EXPECT_EQ(testsupport::Hex(zorvplatform::NameToUtf8(name.View())), testsupport::Hex(bytes));
  }
  // A byte that is not valid becomes the lone unit 0xDC00 plus the byte (FF → DCFF). A valid
  // four-byte sequence becomes a surrogate pair.
  EXPECT_EQ(testsupport::Hex16(zorvplatform::NameFromUtf8("a\xff").View()), "0061 dcff");
  EXPECT_EQ(testsupport::Hex16(zorvplatform::NameFromUtf8("\xf0\x9f\x98\x80").View()), "d83d de00");
}

}  // namespace
