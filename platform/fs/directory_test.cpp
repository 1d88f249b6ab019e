// Directory functions: creating a path, emptiness and deleting a tree.
#include <vector>

#include "libplatform/files.h"
#include "tests/support/path_forms.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::LinkExists;
using testsupport::TempDir;
using testsupport::W;

TEST(CreatePath, CreatesMissingAncestorsOutermostFirst) {
  TempDir dir;
  dir.MakeDir("a");
  CreatePath(dir.WPath("a/b/c"));
  EXPECT_TRUE(DirectoryExists(dir.WPath("a/b")));
  EXPECT_TRUE(DirectoryExists(dir.WPath("a/b/c")));
  CreatePath(dir.WPath("a/b/c"));  // again: nothing changes
  EXPECT_TRUE(DirectoryExists(dir.WPath("a/b/c")));

  CreatePath(dir.WPath("x/y/"));  // a trailing separator: ancestors only
  EXPECT_TRUE(DirectoryExists(dir.WPath("x/y")));
  CreatePath(dir.WPath("p//q///r"));
  EXPECT_TRUE(DirectoryExists(dir.WPath("p/q/r")));
  CreatePath(W(testsupport::NativeSeparators(dir.Path("n/m/"))));
  EXPECT_TRUE(DirectoryExists(dir.WPath("n/m")));

  // Longer than the Windows limits: still created in full.
  std::string deep = "d";
  while (deep.size() < 600) deep += "/" + std::string(40, 'n');
  CreatePath(dir.WPath(deep));
  EXPECT_TRUE(DirectoryExists(dir.WPath(deep)));

  dir.WriteFile("file", "");
  CreatePath(dir.WPath("file/sub"));  // a file in the way: nothing, no crash
  EXPECT_FALSE(FileExists(dir.WPath("file/sub")));
  CreatePath(nullptr);
  CreatePath(_T(""));
}

TEST(CreatePath, RelativePathsAndSeparatorFloods) {
  TempDir dir;
  {
    testsupport::ScopedCurrentDirectory here(dir.path());
    ASSERT_TRUE(here.ok());
    CreatePath(_T("rel/one"));
    zorvplatform::WString flood = _T("f") + zorvplatform::WString(100000, _T('/')) + _T("g");
    CreatePath(flood.c_str());
  }
  EXPECT_TRUE(DirectoryExists(dir.WPath("rel/one")));
  // The system refuses the whole path (too long); its parent is made quickly.
  EXPECT_TRUE(DirectoryExists(dir.WPath("f")));
}

TEST(IsDirectoryEmpty, OnlyFilesCount) {
  TempDir dir;
  dir.MakeDir("empty");
  dir.MakeDir("onlysub");
  dir.MakeDir("onlysub/inner");
  dir.MakeDir("hidden");
  dir.WriteFile("hidden/.dot", "");
  struct Row {
    std::string path;
    int expected;
  };
  std::vector<Row> rows = {{dir.Path("empty"), 1},
                           {dir.Path("onlysub"), 1},
                           {dir.Path("hidden"), 0},
                           {dir.Path("missing"), 1},
                           {"", 1}};
  // A link counts as a file, where this process can make one.
  dir.MakeDir("link");
  if (testsupport::MakeSymlink("nowhere", dir.Path("link/l"))) rows.push_back({dir.Path("link"), 0});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(IsDirectoryEmpty(W(row.path)), row.expected);
  }
  EXPECT_EQ(IsDirectoryEmpty(nullptr), 1);
}

TEST(DeleteDirectory, RemovesTheWholeTree) {
  TempDir dir;
  dir.MakeDir("t");
  dir.MakeDir("t/a");
  dir.MakeDir("t/a/b");
  dir.WriteFile("t/1", "");
  dir.WriteFile("t/a/.2", "");
  dir.WriteFile("t/a/b/3", "");
  dir.WriteFile("t/a/b/\xff\xfe", "");
  FileMakeReadOnly(dir.WPath("t/a/b/3"));
  EXPECT_EQ(DeleteDirectory(dir.WPath("t/")), 1);
  if (testsupport::kWindows) {
    // Windows refuses to delete a read-only file, and the walk ends there;
    // what it walked before is gone. Linux deletes the name whatever the
    // file's permissions.
    EXPECT_TRUE(FileExists(dir.WPath("t/a/b/3")));
    EXPECT_FALSE(FileExists(dir.WPath("t/1")));
    EXPECT_FALSE(FileExists(dir.WPath("t/a/.2")));
    FileMakeWriteable(dir.WPath("t/a/b/3"));
    EXPECT_EQ(DeleteDirectory(dir.WPath("t/")), 1);
  }
  EXPECT_FALSE(LinkExists(dir.Path("t")));
  EXPECT_EQ(DeleteDirectory(dir.WPath("t")), 1);  // missing: still 1
}

TEST(DeleteDirectory, UnlinksLinksAndKeepsWhatTheyPointTo) {
  TempDir dir;
  dir.MakeDir("keep");
  dir.WriteFile("keep/precious", "x");
  dir.WriteFile("keepfile", "x");
  dir.MakeDir("t");
  dir.MakeDir("t/sub");
  MAKE_SYMLINK_OR_SKIP(dir.Path("keep"), dir.Path("t/sub/dirlink"));
  MAKE_SYMLINK_OR_SKIP(dir.Path("keepfile"), dir.Path("t/filelink"));
  MAKE_SYMLINK_OR_SKIP("..", dir.Path("t/sub/cycle"));
  EXPECT_EQ(DeleteDirectory(dir.WPath("t")), 1);
  EXPECT_FALSE(LinkExists(dir.Path("t")));
  EXPECT_EQ(dir.ReadFile("keep/precious"), "x");
  EXPECT_EQ(dir.ReadFile("keepfile"), "x");

  // The directory named may itself be a link: the link goes, nothing else.
  MAKE_SYMLINK_OR_SKIP(dir.Path("keep"), dir.Path("top-link"));
  EXPECT_EQ(DeleteDirectory(dir.WPath("top-link/")), 1);
  EXPECT_FALSE(LinkExists(dir.Path("top-link")));
  EXPECT_EQ(dir.ReadFile("keep/precious"), "x");
}

TEST(DeleteDirectory, EmptyPathDeletesNothing) {
  TempDir dir;
  dir.WriteFile("survivor", "x");
  {
    testsupport::ScopedCurrentDirectory here(dir.path());
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(DeleteDirectory(CString()), 1);
  }
  EXPECT_EQ(dir.ReadFile("survivor"), "x");
}
