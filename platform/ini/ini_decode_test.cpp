// Decoding file bytes, checked against Python's codecs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini/ini_model.h"
#include "tests/support/test_support.h"

namespace {

std::u16string Decode(const std::string& bytes) {
  zorvplatform::ini_detail::FileText file;
  unsigned char* p = zorvplatform::ini_detail::AllocateFileBytes(file, bytes.size());
  std::copy(bytes.begin(), bytes.end(), p);
  p[bytes.size()] = 0;
  p[bytes.size() + 1] = 0;
  EXPECT_TRUE(zorvplatform::ini_detail::DecodeFileText(file, bytes.size()));
  return std::u16string(file.text);
}

// Strictly valid UTF-8 becomes its UTF-16 form; anything else keeps its
// ASCII bytes and turns the others into "?". Python's strict decoder is the
// judge of validity (it rejects overlong forms, surrogates and values above
// U+10FFFF, as the decoder must).
TEST(IniDecode, Utf8AgainstPython) {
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
    std::string bytes = "a";  // keeps the first bytes away from the marks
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
    std::u16string got = Decode(bytes);
    std::string gotHex;
    char b[5];
    for (char16_t c : got) {
      std::snprintf(b, sizeof b, "%02x%02x", c & 0xFF, c >> 8);
      gotHex += b;
    }
    EXPECT_EQ(gotHex, hex) << testsupport::Hex(bytes);
  }
}

}  // namespace
