// platformctl fs walk and fs lock.
#include <sys/stat.h>

#include "libplatform/files.h"
#include "tests/support/test_support.h"

using testsupport::RunChild;
using testsupport::TempDir;

TEST(PlatformctlFiles, WalkListsFilesThenDirectories) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("sub").c_str(), 0777), 0);
  dir.WriteFile("sub/b.txt", "");
  dir.WriteFile("a.log", "");
  auto r = RunChild({PLATFORMCTL_PATH, "fs", "walk", dir.path(), "*.txt", "-r"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "file " + dir.Path("sub/b.txt") + "\ndir " + dir.Path("sub") + "\n");
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "fs", "walk", dir.path()}).exit_code, 2);
}

TEST(PlatformctlFiles, LockRunsTheCommandHoldingTheLock) {
  TempDir dir;
  const std::string lck = dir.Path("data.ini.lck");
  auto r = RunChild({PLATFORMCTL_PATH, "fs", "lock", dir.Path("data.ini"), "--", "test", "-e", lck});
  EXPECT_EQ(r.exit_code, 0) << r.err;  // the lock file exists while the command runs
  r = RunChild({PLATFORMCTL_PATH, "fs", "lock", dir.Path("data.ini"), "--", "false"});
  EXPECT_EQ(r.exit_code, 1);  // the command's own code
  {
    zorvplatform::CFileLock held(dir.WPath("data.ini"), false);
    r = RunChild({PLATFORMCTL_PATH, "fs", "lock", dir.Path("data.ini"), "--", "touch", dir.Path("ran")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("held"), std::string::npos) << r.err;
    EXPECT_FALSE(zorvplatform::FileExists(dir.WPath("ran")));
  }
  // Arguments reach the command as they are, with no shell between.
  r = RunChild({PLATFORMCTL_PATH, "fs", "lock", dir.Path("data.ini"), "--", "touch", dir.Path("a;b $(x)")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(zorvplatform::FileExists(dir.WPath("a;b $(x)")));
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "fs", "lock", dir.Path("data.ini")}).exit_code, 2);
}
