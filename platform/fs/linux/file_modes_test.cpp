// Read-only state as permission bits: only Linux has them (Windows keeps one
// read-only attribute).
#include <sys/stat.h>

#include "libplatform/files.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::TempDir;

TEST(ReadOnlyModes, EveryWriteBitGoesAndOnlyTheOwnersComesBack) {
  TempDir dir;
  dir.WriteFile("f", "x");
  ASSERT_EQ(chmod(dir.Path("f").c_str(), 0664), 0);
  auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(stat(dir.Path("f").c_str(), &st), 0);
    return st.st_mode & 0777;
  };
  FileMakeReadOnly(dir.WPath("f"));
  EXPECT_EQ(mode(), 0444u);
  FileMakeWriteable(dir.WPath("f"));
  EXPECT_EQ(mode(), 0644u);
  FileMakeWriteable(dir.WPath("f"));  // already writable: unchanged
  EXPECT_EQ(mode(), 0644u);
}
