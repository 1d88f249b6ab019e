// The UTF-16 to UTF-8 encoder on every path the processor offers, against
// its scalar twin.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"
#include "tests/support/test_support.h"

namespace {

using namespace zorvplatform;

// Runs of one kind of unit (ASCII, 2-byte, 3-byte, surrogate pairs, lone
// high and low surrogates), so that blocks change kind at every offset and
// pairs and lone surrogates fall on and around the 8- and 16-unit steps and
// the end; lengths 0 to 100 and a few long texts.
std::vector<std::u16string> RandomTexts() {
  std::mt19937 rng(2024);
  auto pick = [&rng](char16_t first, unsigned count) { return static_cast<char16_t>(first + rng() % count); };
  std::vector<std::u16string> texts;
  for (int round = 0; round < 6000; ++round) {
    const std::size_t length = round < 5900 ? round % 101 : 200 + rng() % 2000;
    const unsigned kinds = round % 3 == 0 ? 4 : 7;  // a third without lone surrogates
    std::u16string s;
    while (s.size() < length) {
      const std::size_t run = 1 + rng() % (rng() % 4 == 0 ? 20 : 5);
      const unsigned kind = rng() % kinds;
      for (std::size_t k = 0; k < run; ++k) {
        switch (kind) {
          case 0:
            s += pick(0x01, 0x7F);
            break;
          case 1:
            s += pick(0x80, 0x780);
            break;
          case 2:
            s += rng() % 2 ? pick(0x800, 0xD000) : pick(0xE000, 0x2000);
            break;
          case 3:
            s += pick(0xD800, 0x400);
            s += pick(0xDC00, 0x400);
            break;
          case 4:
            s += pick(0xD800, 0x400);
            break;
          case 5:
            s += pick(0xDC00, 0x400);
            break;
          default:
            s += rng() % 2 ? u'\xDBFF' : u'\xDFFF';
        }
      }
    }
    s.resize(length);
    texts.push_back(s);
  }
  // The edges of the ranges.
  texts.push_back(u"\x7F\x80\x7FF\x800\xD7FF\xE000\xFFFF\xD800\xDC00\xDBFF\xDFFF\xDC00\xD800");
  return texts;
}

// The bytes of the text as one path writes them into a buffer of exactly
// the measured size, followed by guard bytes that must stay untouched.
template <typename Path>
std::string Encoded(const std::u16string& text, std::size_t length, Path path) {
  std::vector<char> out(length + 64, '\x55');
  const std::size_t bytes = path(text.c_str(), text.size(), out.data());
  EXPECT_EQ(bytes, length);
  for (std::size_t k = length; k < out.size(); ++k)
    if (out[k] != '\x55') {
      ADD_FAILURE() << "written past the end at " << k - length;
      break;
    }
  return std::string(out.data(), bytes);
}

// Each path gives the scalar twin's bytes, exactly as many as the measure
// says, and writes nothing past them.
TEST(Utf8Encoder, PathsMatchScalarTwin) {
  bool blocks = false, compress = false;
  for (const std::u16string& text : RandomTexts()) {
    SCOPED_TRACE(testsupport::Hex16(WStringView(AsWchar(text.c_str()), text.size())));
    const std::size_t length = utf8::Utf8LengthOfUtf16(text.c_str(), text.size());
    const std::string expected = Encoded(text, length, utf8::EncodeUtf16TextScalar);
    // The scalar twin against the per-sequence encoder.
    std::string sequences;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t u = text[i];
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        u = 0x10000 + ((u - 0xD800) << 10) + (text[++i] - 0xDC00);
      utf8::AppendSequence(sequences, u);
    }
    ASSERT_EQ(expected, sequences);
    ASSERT_EQ(Encoded(text, length, utf8::EncodeUtf16TextByUnit), expected);
    ASSERT_EQ(
        Encoded(text, length,
                [](const char16_t* t, std::size_t n, char* o) { return utf8::EncodeUtf16Text(t, n, o); }),
        expected);
    std::size_t bytes = 0;
    ASSERT_EQ(Encoded(text, length,
                      [&](const char16_t* t, std::size_t n, char* o) {
                        const bool ran = utf8::EncodeUtf16TextBlocks(t, n, o, bytes);
                        blocks |= ran;
                        return ran ? bytes : utf8::EncodeUtf16TextScalar(t, n, o);
                      }),
              expected);
    ASSERT_EQ(Encoded(text, length,
                      [&](const char16_t* t, std::size_t n, char* o) {
                        const bool ran = utf8::EncodeUtf16TextCompress(t, n, o, bytes);
                        compress |= ran;
                        return ran ? bytes : utf8::EncodeUtf16TextScalar(t, n, o);
                      }),
              expected);
  }
  if (!blocks) GTEST_LOG_(INFO) << "no SSSE3 here: the block path was not run";
  if (!compress) GTEST_LOG_(INFO) << "no AVX-512 here: the compressing path was not run";
}

}  // namespace
