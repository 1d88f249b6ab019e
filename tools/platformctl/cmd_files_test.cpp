// platformctl fs walk and fs lock.
#include <chrono>
#include <memory>
#include <thread>

#include "libplatform/files.h"
#include "tests/support/path_forms.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using testsupport::NativeSeparators;
using testsupport::RunChild;
using testsupport::TempDir;

TEST(PlatformctlFiles, WalkListsWhatMatchesThePattern) {
  TempDir dir;
  ASSERT_TRUE(testsupport::MakeDirectory(dir.Path("sub")));
  ASSERT_TRUE(testsupport::MakeDirectory(dir.Path("sub/old.txt")));
  dir.WriteFile("sub/b.txt", "");
  dir.WriteFile("a.log", "");
  // A name with a line break shows why -0 exists; Windows names cannot hold
  // one, so there the name has a space instead.
  const std::string odd = testsupport::kWindows ? "two lines.txt" : "two\nlines.txt";
  dir.WriteFile(odd, "");
  using namespace std::string_literals;
  // Walks report paths with the system's separator.
  const std::string top = NativeSeparators(dir.path());
  const auto path = [&dir](const std::string& name) { return NativeSeparators(dir.Path(name)); };
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;  // a part of the message
  } rows[] = {
      // Folders are listed with -r only, when their names match, after their contents.
      {{top, "*.txt", "-r"},
       0,
       "file " + path(odd) + "\nfile " + path("sub/b.txt") + "\ndir " + path("sub/old.txt") + "\n",
       ""},
      {{top, "*.txt"}, 0, "file " + path(odd) + "\n", ""},
      {{top, "-r", "-0", "*.txt"},
       0,
       path(odd) + "\0"s + path("sub/b.txt") + "\0"s + path("sub/old.txt") + "\0"s,
       ""},
      {{top, "a.*", "-0"}, 0, path("a.log") + "\0"s, ""},
      {{path("missing")}, 1, "", "is not a directory"},
      {{path("a.log"), "*"}, 1, "", "is not a directory"},
      {{top, "a.txt", odd}, 2, "", "quote a pattern"},
      {{top, "-x"}, 2, "", "unknown option -x"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> argv{PLATFORMCTL_PATH, "fs", "walk"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    auto r = RunChild(argv);
    SCOPED_TRACE(testsupport::Hex(r.out) + " / " + r.err);
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(r.out, row.out);
    EXPECT_NE(r.err.find(row.err), std::string::npos);
  }
  // Without a pattern, every name.
  auto r = RunChild({PLATFORMCTL_PATH, "fs", "walk", top, "-r"});
  EXPECT_EQ(r.exit_code, 0);
  for (const std::string& line : {"file " + path("a.log"), "file " + path(odd), "dir " + path("sub")})
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << r.out;
}

TEST(PlatformctlFiles, LockRunsTheCommandHoldingTheLock) {
  // The commands run are platformctl itself, so that the test needs no tool
  // of the build machine: "fs walk" shows the lock file, "ini set" makes a
  // file, "ini get" of a missing key exits with 3.
  TempDir dir;
  const std::string ctl = PLATFORMCTL_PATH;
  auto r = RunChild({ctl, "fs", "lock", dir.Path("data.ini"), "--", ctl, "fs", "walk", dir.path(), "*.lck"});
  EXPECT_EQ(r.exit_code, 0) << r.err;  // the lock file exists while the command runs
  EXPECT_NE(r.out.find("data.ini.lck"), std::string::npos) << r.out;
  dir.WriteFile("empty.ini", "");
  r = RunChild(
      {ctl, "fs", "lock", dir.Path("data.ini"), "--", ctl, "ini", "get", dir.Path("empty.ini"), "s", "k"});
  EXPECT_EQ(r.exit_code, 3);  // the command's own code
  {
    zorvplatform::CFileLock held(dir.WPath("data.ini"), false);
    r = RunChild(
        {ctl, "fs", "lock", dir.Path("data.ini"), "--", ctl, "ini", "set", dir.Path("ran"), "s", "k", "v"});
    EXPECT_EQ(r.exit_code, 75);
    EXPECT_NE(r.err.find("held by another"), std::string::npos) << r.err;
    EXPECT_FALSE(zorvplatform::FileExists(dir.WPath("ran")));
  }
  // Arguments reach the command as they are, with no shell between.
  const std::string odd = "a;b $(x) & %PATH% c.ini";
  r = RunChild(
      {ctl, "fs", "lock", dir.Path("data.ini"), "--", ctl, "ini", "set", dir.Path(odd), "s", "k", "v"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(zorvplatform::FileExists(dir.WPath(odd)));
  EXPECT_EQ(RunChild({ctl, "fs", "lock", dir.Path("data.ini")}).exit_code, 2);
}

TEST(PlatformctlFiles, LockExitCodesAndWaiting) {
  TempDir dir;
  const std::string ctl = PLATFORMCTL_PATH;
  const std::string lock = dir.Path("data");
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // a part of the message
  } rows[] = {
      // The command's own 1 is not a held lock.
      {{lock, "--", ctl, "ini", "get", dir.Path("none.ini"), "s", "k"}, 1, "none.ini"},
      {{dir.Path("no/such/folder/data"), "--", ctl, "guid"}, 73, "does not exist"},
      {{lock, "--wait=soon", "--", ctl, "guid"}, 2, "--wait takes seconds"},
      {{lock, "--bogus", "--", ctl, "guid"}, 2, "unknown option --bogus"},
      // Held by the outer fs lock: the inner one gives up at once, or after its wait.
      {{lock, "--", ctl, "fs", "lock", lock, "--", ctl, "guid"}, 75, "held by another"},
      {{lock, "--", ctl, "fs", "lock", lock, "--wait=0.2", "--", ctl, "guid"}, 75, "gave up waiting"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> argv{ctl, "fs", "lock"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto r = RunChild(argv);
    SCOPED_TRACE(row.args[1]);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
  // A waiting taker gets the lock once the holder lets go.
  auto held = std::make_unique<zorvplatform::CFileLock>(dir.WPath("data"), false);
  std::thread release([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.reset();
  });
  const auto r = RunChild({ctl, "fs", "lock", lock, "--wait=60", "--", ctl, "hash", "abc"});
  release.join();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "0xAE1E997D\n");
}
