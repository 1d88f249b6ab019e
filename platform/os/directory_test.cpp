// Directory reading: a walk opens only real subdirectories of the directory
// it reads, and says why it could not.
#include "platform/os/directory.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/test_support.h"

using namespace zorvplatform::os;
using testsupport::TempDir;

// A tree with one subdirectory and one plain file: the subdirectory is opened through its parent's
// reader and must list only its own entry, and "." and ".." never appear.
TEST(DirectoryReader, OpenChildTakesOnlyDirectories) {
  TempDir dir;
  dir.MakeDir("sub");
  dir.WriteFile("sub/inner.txt", "x");
  dir.WriteFile("file.txt", "x");
  DirectoryReader parent;
  ASSERT_TRUE(parent.Open(dir.path()));

  DirectoryReader child;
  ASSERT_TRUE(child.OpenChild(parent, "sub"));
  std::vector<std::string> names;
  DirectoryEntry entry;
  while (child.Next(entry)) names.emplace_back(entry.name);
  EXPECT_EQ(names, std::vector<std::string>{"inner.txt"});

  struct Row {
    const char* name;
    ErrorCode error;
  };
  // Each row is a name OpenChild must refuse, with the error expected; the reused child reader
  // must be closed after the failure, because OpenChild closes first and a failed open leaves no
  // descriptor.
  for (const Row& row : {Row{"file.txt", kErrorNotDirectory}, Row{"missing", kErrorNotFound}}) {
    SCOPED_TRACE(row.name);
    const Status status = child.OpenChild(parent, row.name);
    EXPECT_EQ(status.error(), row.error);
    EXPECT_FALSE(child.IsOpen());
  }
}
