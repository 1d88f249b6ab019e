// Decoding file bytes, checked against Python's codecs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libplatform/ini.h"
#include "libplatform/utf8_string.h"
#include "tests/support/ini_support.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

using testsupport::U8;

namespace {

// The value a file "[S]\nk=<bytes>" loads with.
zorvplatform::WString Decode(const std::string& bytes) {
  testsupport::MemoryFile file("[S]\nk=" + bytes);
  CIniFile ini;
  EXPECT_TRUE(ini.Load(file));
  CString value;
  EXPECT_TRUE(ini.ReadValue(_T("S"), _T("k"), value));
  return zorvplatform::WString(value.View());
}

// Strictly valid UTF-8 becomes its UTF-16 form; anything else keeps its
// ASCII bytes and turns the others into "?". Python's strict decoder is the
// judge of validity (it rejects overlong forms, surrogates and values above
// U+10FFFF, as the decoder must).
TEST(IniDecode, Utf8AgainstPython) {
  SKIP_ON_WINDOWS("runs python3, a tool of the build machine");
  std::mt19937 random(2026);
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           "~",
                                           "\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xEF\xBF\xBF",
                                           "\xC0\x80",
                                           "\xC1\xBF",
                                           "\xE0\x9F\xBF",
                                           "\xED\xA0\x80",
                                           "\xED\x9F\xBF",
                                           "\xF4\x8F\xBF\xBF",
                                           "\xF4\x90\x80\x80",
                                           "\xF5\x80\x80\x80",
                                           "\x80",
                                           "\xBF",
                                           "\xC3",
                                           "\xE2\x82",
                                           "\xF0\x9F\x98",
                                           "\xFE",
                                           "\xFF"};
  std::vector<std::string> cases;
  std::string input;
  for (int i = 0; i < 400; ++i) {
    std::string bytes = "a";  // no white space at either end, which the value would lose
    int n = 1 + static_cast<int>(random() % 6);
    // Mostly valid pieces, so that both paths get cases.
    bool valid = random() % 2 == 0;
    for (int j = 0; j < n; ++j) bytes += pieces[random() % (valid ? 7 : pieces.size())];
    cases.push_back(bytes);
    input += testsupport::Hex(bytes) + "\n";
  }
  auto python = testsupport::RunChild({"python3", "-c", R"(
import sys
for line in sys.stdin:
    b = bytes.fromhex(line.strip().replace(' ', ''))
    try:
        t = b.decode('utf-8')
    except UnicodeDecodeError:
        t = ''.join(chr(c) if c < 0x80 else '?' for c in b)
    print(t.encode('utf-16-le').hex())
)"},
                                      input);
  ASSERT_EQ(python.exit_code, 0) << python.err;
  std::istringstream expected(python.out);
  for (const auto& bytes : cases) {
    std::string hex;
    std::getline(expected, hex);
    zorvplatform::WString got = Decode(bytes);
    std::string gotHex;
    char b[5];
    for (WCHAR c : got) {
      std::snprintf(b, sizeof b, "%02x%02x", c & 0xFF, c >> 8);
      gotHex += b;
    }
    EXPECT_EQ(gotHex, hex) << testsupport::Hex(bytes);
    // Valid text comes out as the text family's own conversion gives it.
    if (CUtf8String::utf8_check(reinterpret_cast<const unsigned char*>(bytes.c_str())) == bytes.size()) {
      EXPECT_EQ(got, zorvplatform::CStringFromUtf8String(bytes.c_str()).View()) << testsupport::Hex(bytes);
    }
  }
}

}  // namespace

namespace {

// Large UTF-8 files are decoded in pieces that end at line ends; lines of
// any length, multi-byte characters and repaired bytes come out alike.
TEST(IniDecode, LargeFilesInPieces) {
  zorvplatform::WString text;
  for (int s = 0; s < 300; ++s) {
    text += _T("[Sekti\x00F6n ") + zorvplatform::WString(1, WCHAR(_T('A') + s % 26)) +
            zorvplatform::WString(s % 7, _T('x')) + _T("]\r\n");
    for (int k = 0; k < 30; ++k)
      text += _T("k") + zorvplatform::WString(k % 5 + 1, WCHAR(_T('a') + k)) + _T(" = \x20AC\xD83D\xDE00 ") +
              zorvplatform::WString(static_cast<std::size_t>((s * 31 + k * 17) % 200), _T('\x00E9')) +
              _T("\r\n");
  }
  text += _T("[Long]\r\nline = ") + zorvplatform::WString(700000, _T('\x4E2D')) + _T("\r\n");
  std::string utf8 = testsupport::U8(CString(zorvplatform::WStringView(text)));
  ASSERT_GT(utf8.size(), 1500000u);
  testsupport::MemoryFile eight(utf8), sixteen("\xFF\xFE" + initest::Utf16Le(text));
  CIniFile a, b;
  ASSERT_TRUE(a.Load(eight));
  ASSERT_TRUE(b.Load(sixteen));
  EXPECT_EQ(initest::Dump(a), initest::Dump(b));
  CString value;
  ASSERT_TRUE(a.ReadValue(_T("long"), _T("LINE"), value));
  EXPECT_EQ(value.GetLength(), 700000);

  // One bad byte at the very end turns every non-ASCII byte of every piece into "?".
  testsupport::MemoryFile broken(utf8 + "; \xFF");
  ASSERT_TRUE(a.Load(broken));
  ASSERT_TRUE(a.ReadValue(_T("long"), _T("LINE"), value));
  EXPECT_EQ(U8(value), std::string(2100000, '?'));
}

}  // namespace
