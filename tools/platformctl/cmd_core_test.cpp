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

TEST(Platformctl, ErrTextExplainsTheLibrarysCodesToo) {
  const struct {
    std::string code;
    int exit_code;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  } rows[] = {
      {"-3", 0, "writing to the file failed", ""},
      {"-4", 0, "invalid parameter", ""},
      {"0xFFFFFFFD", 0, "library exception: writing to the file failed", ""},
      // 11 is a system code as well; the library's text is its own message.
      {"11", 0, "\nlibrary exception: Encountered a sharing violation while accessing the file.", ""},
      {"6025", 0, "\nlibrary exception: a pure virtual function was called\n", ""},
      {"-7", 1, "", "no code of the system or the library"},
      {"-2147483649", 2, "", "32-bit number"},
      {"4294967296", 2, "", "32-bit number"},
      {"0x", 2, "", "32-bit number"},
      {"--3", 2, "", "32-bit number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    const auto r = RunChild({PLATFORMCTL_PATH, "errtext", row.code});
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    EXPECT_NE(r.out.find(row.out), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
  // A negative code prints the library's text alone, as one line.
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "errtext", "-3"}).out,
            "writing to the file failed (the disk may be full, or the device failed)\n");
}

TEST(Platformctl, VersionSaysWhenAFileHasNoRecord) {
  testsupport::TempDir dir;
  dir.WriteFile("plain.txt", "no record here");
  auto r = RunChild({PLATFORMCTL_PATH, "version", dir.Path("plain.txt")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no version record"), std::string::npos) << r.err;
  r = RunChild({PLATFORMCTL_PATH, "version", dir.Path("missing.exe")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
  r = RunChild({PLATFORMCTL_PATH, "version", PLATFORM_SHARED_LIBRARY});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("format:          V"), std::string::npos) << r.out;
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
