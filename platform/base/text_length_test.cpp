#include "platform/base/text_length.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every start within two blocks of 16 bytes and every length across three
// blocks, so that the terminator falls in the first block, on a block edge
// and beyond; the bytes after the terminator are not zero.
TEST(TextLength, EveryAlignmentAndLength) {
  std::vector<char> narrow(128, 'x');
  std::vector<WCHAR> wide(128, WCHAR(0x4E00));
  for (std::size_t start = 0; start < 32; ++start) {
    for (std::size_t length = 0; length < 48; ++length) {
      narrow[start + length] = 0;
      EXPECT_EQ(length, zorvplatform::text::Length(narrow.data() + start)) << start << " " << length;
      narrow[start + length] = 'x';
      if (start < 16) {
        wide[start + length] = 0;
        EXPECT_EQ(length, zorvplatform::text::Length(wide.data() + start)) << start << " " << length;
        wide[start + length] = WCHAR(0x4E00);
      }
    }
  }
}

}  // namespace
