#include "tests/support/test_support.h"

namespace {

using testsupport::RunChild;

TEST(Platformctl, CoreCommands) {
  auto hash = RunChild({PLATFORMCTL_PATH, "hash", "abc"});
  EXPECT_EQ(hash.exit_code, 0);
  EXPECT_EQ(hash.out, "0xAE1E997D\n");

  auto sorted = RunChild({PLATFORMCTL_PATH, "natsort"}, "file10\nfile2\nFile1\n");
  EXPECT_EQ(sorted.out, "File1\nfile2\nfile10\n");

  // The system's own text: errno 2 on Linux, ERROR_FILE_NOT_FOUND on Windows.
  auto err = RunChild({PLATFORMCTL_PATH, "errtext", "0x2"});
  EXPECT_EQ(err.exit_code, 0);
  if (!testsupport::kWindows) {
    EXPECT_EQ(err.out, "No such file or directory\n");
  } else {
    EXPECT_NE(err.out.find("ile"), std::string::npos) << err.out;  // "File not found", "file specified"
    EXPECT_EQ(err.out.back(), '\n');
  }

  auto guid = RunChild({PLATFORMCTL_PATH, "guid"});
  EXPECT_EQ(guid.out.size(), 37u);
}

TEST(Platformctl, BadArgumentsExitWithTwo) {
  for (const auto& argv :
       std::vector<std::vector<std::string>>{{PLATFORMCTL_PATH},
                                             {PLATFORMCTL_PATH, "nonsense"},
                                             {PLATFORMCTL_PATH, "hash"},
                                             {PLATFORMCTL_PATH, "errtext", "12x"},
                                             {PLATFORMCTL_PATH, "errtext", "99999999999"}}) {
    auto r = RunChild(argv);
    EXPECT_EQ(r.exit_code, 2) << argv.back();
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
}

TEST(Platformctl, InputACommandLeftUnreadDoesNotEndTheTests) {
  // "hash" reads no input and ends at once; the rest of the input goes nowhere.
  auto r = RunChild({PLATFORMCTL_PATH, "hash", "abc"}, std::string(1 << 20, 'x'));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "0xAE1E997D\n");
}

}  // namespace

namespace {

TEST(TestSupport, RunChildFeedsLargeInputWhileReadingOutput) {
  SKIP_ON_WINDOWS("runs cat, a tool of the build machine");
  // cat answers as it reads: with more than a pipe holds in both directions,
  // feeding all input before reading any output would never finish.
  std::string input(4 << 20, 'x');
  auto r = testsupport::RunChild({"cat"}, input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), input.size());
}

}  // namespace
