// The lock file's descriptors, found through /proc: a Linux view of open
// files (Windows handles are not inherited unless asked for).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "libplatform/files.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::TempDir;

TEST(CFileLock, DescriptorIsNotInherited) {
  TempDir dir;
  CFileLock lock(dir.WPath("a.ini"), false);
  // Every descriptor of the lock file is close-on-exec.
  bool found = false;
  for (int fd = 3; fd < 1024; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (std::string(target).find("a.ini.lck") == std::string::npos) continue;
    found = true;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_TRUE(found);
}
