/*
 * Runs platformctl as a child process and checks the exact output and exit code of fs path, fs
 * validate and fs df. Exit codes tell three cases apart: 0 for success, 1 for a refused path or a
 * failed query, and 2 with a usage message for a malformed command line.
 */
#include "tests/support/path_forms.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::RunChild;
using testsupport::SystemForm;

// Paths are written in the Linux form and read in the system's.
TEST(PathPlatformctl, Commands) {
  // The spaces around the path do not reach the printed parts, and the extension is only what
  // follows the last dot.
  auto parts = RunChild({PLATFORMCTL_PATH, "fs", "path", SystemForm(" /dir/a.b.txt ")});
  EXPECT_EQ(parts.exit_code, 0);
  EXPECT_EQ(parts.out, "folder:             " + SystemForm("/dir") +
                           "\n"
                           "base name:          a.b\n"
                           "extension:          txt\n"
                           "absolute:           yes\n"
                           "invalid characters: no\n");

  auto share = RunChild(
      {PLATFORMCTL_PATH, "fs", "validate", SystemForm("\\\\server\\share"), "--allow", "unc,relative"});
  EXPECT_EQ(share.exit_code, 0);
  // The share passes only because the list names unc, and it comes back with a trailing separator.
  EXPECT_EQ(share.out, "result: 0 valid\npath:   " + SystemForm("//server/share/") + "\n");
  auto refused = RunChild({PLATFORMCTL_PATH, "fs", "validate", SystemForm("dir//f?le")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "result: 4 invalid_characters\npath:   " + SystemForm("dir/f?le") + "\n");

  testsupport::TempDir dir;
  auto df = RunChild({PLATFORMCTL_PATH, "fs", "df", dir.path()});
  EXPECT_EQ(df.exit_code, 0);
  EXPECT_EQ(df.out.rfind("free bytes: ", 0), 0u) << df.out;
  // A missing path is a failed query (exit 1), not a usage error.
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "fs", "df", dir.Path("missing")}).exit_code, 1);
}

TEST(PathPlatformctl, BadArguments) {
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {PLATFORMCTL_PATH, "fs", "path"},
           {PLATFORMCTL_PATH, "fs", "validate", "/x", "--allow"},
           {PLATFORMCTL_PATH, "fs", "validate", "/x", "--allow", "everything"},
           {PLATFORMCTL_PATH, "fs", "validate", "/x", "/y"},
           {PLATFORMCTL_PATH, "fs", "df"}}) {
    auto r = RunChild(argv);
    // Each malformed command line, whether an argument is missing, a list word is unknown or there
    // are two paths, exits 2 and prints usage.
    EXPECT_EQ(r.exit_code, 2) << argv.back();
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
}

}  // namespace
