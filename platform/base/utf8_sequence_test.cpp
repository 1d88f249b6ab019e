/*
 * Checks the UTF-8 sequence encoder and decoder, byte-order-mark detection, reading text bytes
 * with an optional UTF-16LE guess, and little-endian loads and stores. The round-trip test runs
 * over every code point plus the first one past U+10FFFF. It compares the byte form, the
 * packed-word form, decoding and UTF-16 units. The fault and text tables copy each row into a heap
 * block of exactly its size, so a sanitizer reports any read past the last byte.
 */
#include "platform/base/utf8_sequence.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/byte_order_mark.h"
#include "platform/base/little_endian.h"
#include "tests/support/test_support.h"

namespace {

using namespace zorvplatform;

// Every code point encodes and decodes back, in UTF-8 and UTF-16; surrogates
// encode (generalised form) but never decode; nothing above U+10FFFF encodes.
TEST(Utf8Sequence, EveryCodePointRoundTrips) {
  // The bound is inclusive, so 0x110000, the first value that must not encode, is checked too.
  // char32_t holds it, so the loop cannot wrap.
  for (char32_t cp = 0; cp <= 0x110000; ++cp) {
    char bytes[4];
    std::size_t length = utf8::EncodeSequence(cp, bytes);
    // Expected lengths by range: U+007F gives 1, U+07FF gives 2, U+0800 gives 3, U+10FFFF gives 4
    // and 0x110000 gives 0.
    std::size_t want = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : cp <= 0x10FFFF ? 4 : 0;
    ASSERT_EQ(length, want) << std::hex << static_cast<std::uint32_t>(cp);
    unsigned word_length = 0;
    std::uint32_t word = utf8::EncodeSequenceWord(cp, word_length);
    ASSERT_EQ(word_length, length) << std::hex << static_cast<std::uint32_t>(cp);
    // The word holds the first byte lowest, so its memory matches the byte array only on a
    // little-endian host.
    ASSERT_EQ(std::memcmp(&word, bytes, length), 0)
        << std::hex << static_cast<std::uint32_t>(cp);  // little-endian host
    // Nothing was encoded, so there is nothing to decode or split into UTF-16.
    if (length == 0) continue;
    char32_t back = 0;
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    // Surrogates encode as three bytes (U+D800 as ED A0 80), but the decoder rejects them with 0
    // and leaves `back` unchecked.
    ASSERT_EQ(utf8::DecodeSequence(std::string_view(bytes, length), 0, back), surrogate ? 0 : length)
        << std::hex << static_cast<std::uint32_t>(cp);
    if (!surrogate) {
      ASSERT_EQ(static_cast<std::uint32_t>(back), static_cast<std::uint32_t>(cp));
    }
    WCHAR units[2];
    std::size_t count = utf8::EncodeUtf16(cp, units);
    // A pair is joined back as 0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00). For example,
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Code points below 0x10000, surrogates
    // included, come back as one unit.
    char32_t wide = count == 1 ? units[0] : 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    ASSERT_EQ(count, cp < 0x10000 ? 1u : 2u);
    ASSERT_EQ(static_cast<std::uint32_t>(wide), static_cast<std::uint32_t>(cp));
  }
}

// Faults, read from a buffer of exactly the given bytes (so that ASan sees a
// read past them).
TEST(Utf8Sequence, RejectsFaultsWithoutReadingPastThem) {
  // `lead` is what the first byte announces, whatever follows. C3 alone announces 2 but decodes to
  // 0. C0, C1, F5 and continuation bytes announce 0.
  struct Row {
    std::string bytes;
    std::size_t want;  // 0: no sequence starts here
    std::size_t lead;  // the length the first byte announces
  } rows[] = {
      {"\x41", 1, 1},
      {"\xC3\xA9", 2, 2},
      {"\xEF\xBF\xBF", 3, 3},
      {"\xF4\x8F\xBF\xBF", 4, 4},
      {"\x80", 0, 0},
      {"\xC0\x80", 0, 0},
      {"\xC1\xBF", 0, 0},
      {"\xC3", 0, 2},
      {"\xC3\x41", 0, 2},
      {"\xE0\x9F\xBF", 0, 3},
      {"\xED\xA0\x80", 0, 3},
      {"\xE2\x82", 0, 3},
      {"\xF0\x8F\xBF\xBF", 0, 4},
      {"\xF4\x90\x80\x80", 0, 4},
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testsupport::Hex(row.bytes));
    // The allocation is exactly the row's size, with no terminator, so reading one more byte
    // leaves the block.
    auto exact = std::make_unique<unsigned char[]>(row.bytes.size());
    std::memcpy(exact.get(), row.bytes.data(), row.bytes.size());
    char32_t cp = 0;
    EXPECT_EQ(utf8::DecodeSequence(exact.get(), row.bytes.size(), cp), row.want);
    // LeadLength looks at one byte only, so a truncated sequence still reports its full announced
    // length.
    EXPECT_EQ(utf8::LeadLength(exact[0]), row.lead);
  }
}

TEST(ByteOrderMark, FindsTheMarkAtTheStart) {
  // A mark counts only at offset 0 and only when complete. EF BB is cut inside the mark and gives
  // kNone with length 0.
  struct Row {
    std::string bytes;
    TextMark mark;
    std::size_t length;
  } rows[] = {
      {"\xEF\xBB\xBF"
       "abc",
       TextMark::kUtf8, 3},
      {"\xEF\xBB", TextMark::kNone, 0},  // cut inside the mark
      {"\xFF\xFE", TextMark::kUtf16Le, 2},
      {"\xFE\xFF"
       "a",
       TextMark::kUtf16Be, 2},
      {"\xFF", TextMark::kNone, 0},
      {"a\xEF\xBB\xBF", TextMark::kNone, 0},
      {"", TextMark::kNone, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testsupport::Hex(row.bytes));
    ByteOrderMark found = FindByteOrderMark(row.bytes);
    EXPECT_EQ(found.mark, row.mark);
    EXPECT_EQ(found.length, row.length);
  }
}

// The encoding by the mark (or the guess where it is allowed), the text after
// the mark, and its UTF-16LE units, an odd final byte one of them.
TEST(ByteOrderMark, ReadsTheTextAfterIt) {
  using std::string_literals::operator""s;
  // `start` is the offset where the text begins after the mark. `units` is compared only when the
  // result is UTF-16LE. Without a mark, kZeroSecondByte guesses UTF-16LE for "a\0b\0" and for the
  // single byte E9, but not for "\0a" or "ab". kNever keeps UTF-8.
  struct Row {
    std::string bytes;
    Utf16Guess guess;
    TextEncoding encoding;
    std::size_t start;
    std::u16string units;  // when UTF-16LE
  } rows[] = {
      {"\xEF\xBB\xBF"
       "a",
       Utf16Guess::kZeroSecondByte, TextEncoding::kUtf8, 3, u""},
      {"\xFF\xFE"
       "a\0b"s,
       Utf16Guess::kNever, TextEncoding::kUtf16Le, 2, u"ab"},
      {"\xFF\xFE"
       "\x01\xD8\xFF"s,
       Utf16Guess::kNever, TextEncoding::kUtf16Le, 2, u"\xD801\x00FF"},
      {"\xFF\xFE", Utf16Guess::kNever, TextEncoding::kUtf16Le, 2, u""},
      {"\xFE\xFF\0a"s, Utf16Guess::kZeroSecondByte, TextEncoding::kUtf16Be, 2, u""},
      {"a\0b\0"s, Utf16Guess::kZeroSecondByte, TextEncoding::kUtf16Le, 0, u"ab"},
      {"a\0b\0"s, Utf16Guess::kNever, TextEncoding::kUtf8, 0, u""},
      {"\xE9", Utf16Guess::kZeroSecondByte, TextEncoding::kUtf16Le, 0, u"\x00E9"},  // the second byte missing
      {"\0a"s, Utf16Guess::kZeroSecondByte, TextEncoding::kUtf8, 0, u""},
      {"ab", Utf16Guess::kZeroSecondByte, TextEncoding::kUtf8, 0, u""},
      {"", Utf16Guess::kZeroSecondByte, TextEncoding::kUtf8, 0, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testsupport::Hex(row.bytes));
    // Exactly the bytes, so that a read past them is an overrun the sanitizer sees.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[row.bytes.size()]);
    std::memcpy(bytes.get(), row.bytes.data(), row.bytes.size());
    const TextBytes t = ReadTextBytes(bytes.get(), row.bytes.size(), row.guess);
    EXPECT_EQ(t.encoding, row.encoding);
    // The pointer difference gives the start offset, and the size must cover every byte after it.
    EXPECT_EQ(t.text - bytes.get(), static_cast<std::ptrdiff_t>(row.start));
    EXPECT_EQ(t.size, row.bytes.size() - row.start);
    if (t.encoding != TextEncoding::kUtf16Le) continue;
    std::u16string units;
    // The unit count includes an odd final byte as a unit of its own. FF FE 01 D8 FF gives D801,
    // then 00FF.
    for (std::size_t k = 0; k < Utf16LeUnitCount(t); ++k) units += static_cast<char16_t>(Utf16LeUnit(t, k));
    EXPECT_EQ(units, row.units);
  }
}

TEST(LittleEndian, ReadsAndWritesTheFirstByteLowest) {
  // The reads start at offset 1, so they are not aligned to their width, and the byte before them
  // is never part of a result. The top byte 0x88 has its high bit set.
  const unsigned char bytes[9] = {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(LoadLittleEndian16(bytes + 1), 0x0201u);
  EXPECT_EQ(LoadLittleEndian32(bytes + 1), 0x04030201u);  // unaligned
  EXPECT_EQ(LoadLittleEndian64(bytes + 1), 0x8807060504030201ull);
  unsigned char out[9] = {};
  // The three stores cover out[1..8] with the same bytes that the single 64-bit store writes
  // below.
  StoreLittleEndian16(out + 1, 0x0201);
  StoreLittleEndian32(out + 3, 0x06050403);
  StoreLittleEndian16(out + 7, 0x8807);
  EXPECT_EQ(std::memcmp(out + 1, bytes + 1, 8), 0);
  StoreLittleEndian64(out + 1, 0x8807060504030201ull);
  EXPECT_EQ(std::memcmp(out + 1, bytes + 1, 8), 0);
}

}  // namespace
