// platformctl text check / lower / upper.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using testsupport::RunChild;

// Check's counts come from counting each byte whose top two bits are not 10. bad.txt stops being
// valid at byte 4, so its later three-byte run and the 'z' fall outside the prefix and are not
// counted, while bytes still reports all 8.
TEST(Utf8Tool, Check) {
  testsupport::TempDir dir;
  dir.WriteFile("good.txt", "h\xC3\xA9\xF0\x9F\x98\x80\n");
  dir.WriteFile("bad.txt", "ab\xC3\xA9\xED\xA0\x80z");
  auto good = RunChild({PLATFORMCTL_PATH, "text", "check", dir.Path("good.txt")});
  EXPECT_EQ(good.exit_code, 0) << good.err;
  EXPECT_EQ(good.out, "bytes: 8\nvalid: 8\ncharacters: 4\n");
  auto bad = RunChild({PLATFORMCTL_PATH, "text", "check", dir.Path("bad.txt")});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "bytes: 8\nvalid: 4\ncharacters: 3\ninvalid UTF-8 at byte 4\n");
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "text", "check", dir.Path("missing")}).exit_code, 1);
  // A folder given as FILE must exit 1, like a missing file, whether the open or ReadAll is what
  // fails.
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "text", "check", dir.path()}).exit_code, 1);
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "text", "check"}).exit_code, 2);
}

TEST(Utf8Tool, LowerAndUpper) {
  auto lower = RunChild({PLATFORMCTL_PATH, "text", "lower"}, "\xC3\x89T\xC3\x89 \xE2\x84\xA6\n");
  EXPECT_EQ(lower.exit_code, 0) << lower.err;
  EXPECT_EQ(lower.out, "\xC3\xA9t\xC3\xA9 \xCF\x89\n");
  // The explicit length 9 keeps the zero byte, which ValidPrefix steps over piece by piece. The
  // two-byte sequence after "stra" comes out unchanged, and the ASCII letters on both sides of the
  // zero are uppercased.
  auto upper = RunChild({PLATFORMCTL_PATH, "text", "upper"}, std::string("stra\xC3\x9F"
                                                                         "e\0x",
                                                                         9));
  EXPECT_EQ(upper.exit_code, 0) << upper.err;
  EXPECT_EQ(upper.out, std::string("STRA\xC3\x9F"
                                   "E\0X",
                                   9));
  // Refused whole: standard output stays empty, and the message names byte 2, the offset where the
  // valid prefix ends.
  auto bad = RunChild({PLATFORMCTL_PATH, "text", "upper"}, "ab\xFF");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("byte 2"), std::string::npos) << bad.err;
}

}  // namespace
