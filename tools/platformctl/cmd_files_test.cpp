// platformctl fs walk and fs lock.
#include "libplatform/files.h"
#include "tests/support/path_forms.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using testsupport::NativeSeparators;
using testsupport::RunChild;
using testsupport::TempDir;

TEST(PlatformctlFiles, WalkListsFilesThenDirectories) {
  TempDir dir;
  ASSERT_TRUE(testsupport::MakeDirectory(dir.Path("sub")));
  dir.WriteFile("sub/b.txt", "");
  dir.WriteFile("a.log", "");
  // Walks report paths with the system's separator.
  auto r = RunChild({PLATFORMCTL_PATH, "fs", "walk", NativeSeparators(dir.path()), "*.txt", "-r"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "file " + NativeSeparators(dir.Path("sub/b.txt")) + "\ndir " +
                       NativeSeparators(dir.Path("sub")) + "\n");
}

TEST(PlatformctlFiles, WalkArguments) {
  TempDir dir;
  // A name with a line break shows why -0 exists; Windows names cannot hold
  // one, so there the name has a space instead.
  const std::string odd = testsupport::kWindows ? "two lines" : "two\nlines";
  dir.WriteFile("a.txt", "");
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
      {{path("missing")}, 1, "", "is not a directory"},
      {{path("a.txt"), "*"}, 1, "", "is not a directory"},
      {{top, "a.txt", odd}, 2, "", "quote a pattern"},
      {{top, "two*", "-0"}, 0, "file " + path(odd) + "\0"s, ""},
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
  auto r = RunChild({PLATFORMCTL_PATH, "fs", "walk", top});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("file " + path("a.txt") + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("file " + path(odd) + "\n"), std::string::npos) << r.out;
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
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("held"), std::string::npos) << r.err;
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
