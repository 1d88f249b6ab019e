// File functions: existence, moving, deleting, size, read-only state and
// write times.
#include <vector>

#include "libplatform/files.h"
#include "tests/support/path_forms.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::NativeSeparators;
using testsupport::On;
using testsupport::TempDir;
using testsupport::W;

namespace {

// Joins the two halves of a FILETIME into one count of 100-nanosecond ticks.
std::uint64_t Ticks(const FILETIME& t) { return std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }

// The ASSERT ends only this helper on failure, not the calling test.
void SetMtime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  ASSERT_TRUE(testsupport::SetWriteTime(path, seconds, nanoseconds)) << path;
}

}  // namespace

TEST(FileExists, Table) {
  TempDir dir;
  dir.WriteFile("file.txt", "x");
  ASSERT_TRUE(testsupport::MakeDirectory(dir.Path("sub")));
  const std::string longdir = dir.path() + "/" + std::string(200, 'd');
  ASSERT_TRUE(testsupport::MakeDirectory(longdir));
  struct Row {
    std::string path;
    bool expected;
    // Rows marked On::Windows are skipped elsewhere through HoldsHere.
    On on = On::Both;
  };
  // Each path is tried as written ("/") and with the system's separator.
  std::vector<Row> rows = {
      {dir.Path("file.txt"), true},
      {dir.Path("file.txt/"), true},  // trailing separators are cut
      {dir.Path("sub"), true},
      {dir.Path("sub///"), true},
      {dir.Path("missing"), false},
      {"/", true},    // the root (of the current drive on Windows)
      {"///", true},  // only separators: the root
      {"", false},
      {longdir + "/", true},  // no 260-character limit
      {longdir + "/" + std::string(300, '/'), true},
      // A drive's root keeps its separator; "C:" alone is the drive's
      // current directory.
      {NativeSeparators(dir.path()).substr(0, 3), true, On::Windows},
      {NativeSeparators(dir.path()).substr(0, 3) + "\\\\", true, On::Windows},
      {NativeSeparators(dir.path()).substr(0, 2), true, On::Windows},
  };
  // Links, where this process can make them.
  if (testsupport::MakeSymlink("missing", dir.Path("dangling")) &&
      testsupport::MakeSymlink("sub", dir.Path("tosub"))) {
    // A dangling link counts as missing, so existence follows the link to its target.
    rows.push_back({dir.Path("dangling"), false});
    // The trailing separator is cut and the link is followed to the directory.
    rows.push_back({dir.Path("tosub/"), true});
  }
  for (const auto& row : rows) {
    if (!testsupport::HoldsHere(row.on)) continue;
    for (const std::string& path : {row.path, NativeSeparators(row.path)}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(FileExists(W(path)), row.expected);
    }
  }
  // A null pointer is treated as an empty path.
  EXPECT_FALSE(FileExists(nullptr));
}

// A share path is two leading separators, a server name and a share name, with doubled or trailing
// separators folded. "//ab" and "//srv/" lack a share, and "//srv/share/dir" goes deeper.
TEST(IsPathUNCShare, Table) {
  // Written in the Linux form and read in this system's (SystemForm): only
  // the system's own separator counts.
  struct Row {
    const WCHAR* path;
    bool expected;
  } rows[] = {
      {_T("//a/b"), true},           {_T("//srv/share"), true},    {_T("//srv/share/"), true},
      {_T("//srv//share"), true},    {_T("//srv/share///"), true}, {_T("//ab"), false},
      {_T("//srv"), false},          {_T("//srv/"), false},        {_T("//srv/share/dir"), false},
      {_T("/srv/share"), false},     {_T("srv/share"), false},     {_T("/////"), false},
      {_T("\\\\srv\\share"), false}, {_T("//srv\\share"), false},  {_T(""), false},
  };
  for (const auto& row : rows) {
    const zorvplatform::WString path = testsupport::SystemForm(row.path);
    SCOPED_TRACE(testsupport::U8(path.c_str()));
    EXPECT_EQ(IsPathUNCShare(path.c_str()), row.expected);
  }
  EXPECT_FALSE(IsPathUNCShare(nullptr));
}

// A trailing separator never turns a file into a directory.
TEST(DirectoryExists, Table) {
  TempDir dir;
  dir.WriteFile("file.txt", "x");
  ASSERT_TRUE(testsupport::MakeDirectory(dir.Path("sub")));
  const std::string native = NativeSeparators(dir.path());
  struct Row {
    std::string path;
    bool expected;
    On on = On::Both;
  } rows[] = {
      {dir.Path("sub"), true},
      {dir.Path("sub/"), true},
      {NativeSeparators(dir.Path("sub/")), true},
      {dir.Path("file.txt"), false},
      {dir.Path("file.txt/"), false},
      {dir.Path("nothing"), false},
      {"/", true},
      {"", false},
      {native.substr(0, 3), true, On::Windows},  // the drive's root
      {native.substr(0, 2), true, On::Windows},  // the drive's current directory
      {"\\", true, On::Windows},
  };
  for (const auto& row : rows) {
    if (!testsupport::HoldsHere(row.on)) continue;
    SCOPED_TRACE(row.path);
    EXPECT_EQ(DirectoryExists(W(row.path)), row.expected);
  }
}

// Moving onto an existing name fails and leaves both files as they were. Once moved, the old name
// is gone, so a second move from it fails.
TEST(FileMove, RenamesAndNeverReplaces) {
  TempDir dir;
  dir.WriteFile("a", "first");
  dir.WriteFile("b", "second");
  EXPECT_FALSE(FileMove(dir.WPath("a"), dir.WPath("b")));
  EXPECT_EQ(dir.ReadFile("b"), "second");
  EXPECT_TRUE(FileMove(dir.WPath("a"), dir.WPath("c")));
  EXPECT_EQ(dir.ReadFile("c"), "first");
  EXPECT_FALSE(FileExists(dir.WPath("a")));
  EXPECT_FALSE(FileMove(dir.WPath("a"), dir.WPath("d")));
  EXPECT_FALSE(FileMove(nullptr, dir.WPath("d")));
}

TEST(FileDelete, DeletesFilesAndLinksButNotDirectories) {
  TempDir dir;
  dir.WriteFile("ro", "x");
  // The file is made read-only first, so FileDelete is tried on a file the system may refuse to
  // delete.
  FileMakeReadOnly(dir.WPath("ro"));
  FileDelete(dir.WPath("ro"));
  EXPECT_FALSE(FileExists(dir.WPath("ro")));

  ASSERT_TRUE(testsupport::MakeDirectory(dir.Path("sub")));
  // FileDelete leaves a directory in place.
  FileDelete(dir.WPath("sub"));
  EXPECT_TRUE(DirectoryExists(dir.WPath("sub")));
  FileDelete(nullptr);

  dir.WriteFile("target", "kept");
  FileMakeReadOnly(dir.WPath("target"));
  MAKE_SYMLINK_OR_SKIP("target", dir.Path("link"));
  FileDelete(dir.WPath("link"));
  EXPECT_FALSE(testsupport::LinkExists(dir.Path("link")));
  EXPECT_EQ(dir.ReadFile("target"), "kept");
  // Deleting the link must neither change the target's contents nor make it writable again.
  EXPECT_FALSE(testsupport::OwnerCanWrite(dir.Path("target"))) << "the link's target is not touched";
}

TEST(FileNames, DeviceNamesTrailingDotsAndLongPaths) {
  TempDir dir;
  dir.MakeDir("sub");
  // Windows would open a device for a reserved name and drop a trailing dot
  // or space ("a." is "a"), reaching something else than the name spelled:
  // such opens fail with a bad path and make nothing. On Linux they are
  // names like any other.
  using testsupport::kWindows;
  struct Row {
    const char* name;
    // The cause is 0 when the open is expected to succeed; otherwise it is the CFileException
    // cause the open must report.
    int cause;
  } rows[] = {
      {"NUL", kWindows ? CFileException::badPath : 0},
      {"con", kWindows ? CFileException::badPath : 0},
      {"COM1.txt", kWindows ? CFileException::badPath : 0},
      {"lpt9 .log.ini", kWindows ? CFileException::badPath : 0},
      {"CONOUT$", kWindows ? CFileException::badPath : 0},
      {"trail.", kWindows ? CFileException::badPath : 0},
      {"trail ", kWindows ? CFileException::badPath : 0},
      {"sub./x", kWindows ? CFileException::badPath : CFileException::fileNotFound},
      // Names that only look like them.
      {"NULL", 0},
      {"COM10", 0},
      {"con_", 0},
      {".hidden", 0},
      {"sub/./x", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CFile file;
    CFileException error;
    const bool opened = file.Open(dir.WPath(row.name), CFile::modeCreate | CFile::modeReadWrite, &error);
    // Compares 0 for a successful open and the exception's cause otherwise, so one column covers
    // both outcomes.
    EXPECT_EQ(opened ? 0 : error.m_cause, row.cause);
  }
  if (kWindows) {
    // The failed open of "trail." must not have created "trail".
    EXPECT_FALSE(FileExists(dir.WPath("trail")));
  }
  dir.WriteFile("victim", "x");
  FileDelete(dir.WPath("victim."));  // never "victim"
  EXPECT_EQ(dir.ReadFile("victim"), "x");

  // Past the classic 260-unit limit of Windows paths, files are made, read,
  // measured and deleted whole.
  std::string deep = "long";
  while (deep.size() < 300) deep += "/" + std::string(40, 'n');
  // CreatePath makes every missing directory of the deep path, with components of 40 units and
  // over 300 units in all.
  CreatePath(dir.WPath(deep));
  const CString path = dir.WPath(deep + "/f.txt");
  {
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    file.Write("12345", 5);
  }
  // The writing CFile has left its block by now, so the five bytes are expected in the size.
  EXPECT_EQ(FileSize(path), 5u);
  CFile file;
  ASSERT_TRUE(file.Open(path, CFile::modeRead | CFile::shareDenyWrite));
  char bytes[8] = {};
  EXPECT_EQ(file.Read(bytes, sizeof bytes), 5u);
  EXPECT_STREQ(bytes, "12345");
  file.Close();
  FileDelete(path);
  EXPECT_FALSE(FileExists(path));
  // DeleteDirectory returns 1 here, and the whole deep tree must be gone afterwards.
  EXPECT_EQ(DeleteDirectory(dir.WPath("long")), 1);
  EXPECT_FALSE(FileExists(dir.WPath("long")));
}

TEST(FileSize, SmallLargeAndFailures) {
  TempDir dir;
  dir.WriteFile("five", "12345");
  EXPECT_EQ(FileSize(dir.WPath("five")), 5u);
  // A sparse file beyond 4 GiB keeps its full size.
  const std::uint64_t big = (std::uint64_t{5} << 30) + 7;
  // 5 GiB plus 7 bytes needs more than 32 bits; a size cut to 32 bits would show as 1 GiB plus 7.
  ASSERT_TRUE(testsupport::SetLength(dir.Path("big"), big));
  EXPECT_EQ(FileSize(dir.WPath("big")), static_cast<unsigned long long>(big));
  // A directory reports size 0, as a missing path, an empty string and null do.
  EXPECT_EQ(FileSize(W(dir.path())), 0u);
  EXPECT_EQ(FileSize(dir.WPath("missing")), 0u);
  EXPECT_EQ(FileSize(_T("")), 0u);
  EXPECT_EQ(FileSize(nullptr), 0u);
}

TEST(ReadOnly, ClearsAndRestoresWritePermission) {
  TempDir dir;
  dir.WriteFile("f", "x");
  FileMakeReadOnly(dir.WPath("f"));
  EXPECT_FALSE(testsupport::OwnerCanWrite(dir.Path("f")));
  FileMakeWriteable(dir.WPath("f"));
  EXPECT_TRUE(testsupport::OwnerCanWrite(dir.Path("f")));
  // Making an already writable file writable changes nothing; missing and null paths are ignored.
  FileMakeWriteable(dir.WPath("f"));  // already writable: unchanged
  EXPECT_TRUE(testsupport::OwnerCanWrite(dir.Path("f")));
  EXPECT_EQ(dir.ReadFile("f"), "x");
  FileMakeReadOnly(dir.WPath("missing"));
  FileMakeWriteable(nullptr);
}

TEST(GetLastModificationTime, TicksSince1601) {
  TempDir dir;
  dir.WriteFile("a.txt", "x");
  // 2001-09-09 01:46:40.1234567 UTC
  SetMtime(dir.Path("a.txt"), 1000000000, 123456789);
  // 116444736000000000 is the tick count from 1601 to 1970. The 1000000000 seconds add 10^16
  // ticks, and 123456789 ns give 1234567 ticks, with the last 89 ns dropped below the 100 ns unit.
  EXPECT_EQ(Ticks(GetLastModificationTime(dir.WPath("a.txt"))),
            116444736000000000ull + 1000000000ull * 10000000 + 1234567);
  // Before 1970 still counts from 1601.
  SetMtime(dir.Path("a.txt"), -86400, 0);
  // One day before 1970 is 86400 * 10^7 = 864000000000 ticks below that offset.
  EXPECT_EQ(Ticks(GetLastModificationTime(dir.WPath("a.txt"))), 116444736000000000ull - 864000000000ull);
  // A missing file, an empty path and null all give a zero FILETIME.
  EXPECT_EQ(Ticks(GetLastModificationTime(dir.WPath("missing"))), 0u);
  EXPECT_EQ(Ticks(GetLastModificationTime(_T(""))), 0u);
  EXPECT_EQ(Ticks(GetLastModificationTime(nullptr)), 0u);
}

TEST(GetLastModificationTime, WildcardTakesAMatchingEntry) {
  TempDir dir;
  dir.WriteFile("only.log", "x");
  dir.WriteFile("other.txt", "x");
  SetMtime(dir.Path("only.log"), 1200000000, 0);
  SetMtime(dir.Path("other.txt"), 1300000000, 0);
  // Only only.log matches *.log, so its time comes back, not other.txt's.
  EXPECT_EQ(Ticks(GetLastModificationTime(dir.WPath("*.log"))),
            116444736000000000ull + 1200000000ull * 10000000);
  // The wildcard form also works with native separators, and '?' stands for one character.
  EXPECT_EQ(Ticks(GetLastModificationTime(W(NativeSeparators(dir.Path("oth?r.*"))))),
            116444736000000000ull + 1300000000ull * 10000000);
  // No entry matches, so the time is zero.
  EXPECT_EQ(Ticks(GetLastModificationTime(dir.WPath("*.none"))), 0u);
  // A matching link whose target is gone gives its own time.
  MAKE_SYMLINK_OR_SKIP("missing", dir.Path("gone.lnk"));
  SetMtime(dir.Path("gone.lnk"), 1100000000, 0);
  // The link's target is missing, yet the link's own time comes back rather than zero.
  EXPECT_EQ(Ticks(GetLastModificationTime(dir.WPath("*.lnk"))),
            116444736000000000ull + 1100000000ull * 10000000);
}

TEST(IsValidFile, FollowsTheDescriptor) {
  TempDir dir;
  dir.WriteFile("f", "x");
  CFile file;
  // A default CFile has no open handle, and after Close it counts as not open again.
  EXPECT_FALSE(IsValidFile(file));
  ASSERT_TRUE(file.Open(dir.WPath("f"), CFile::modeRead));
  EXPECT_TRUE(IsValidFile(file));
  file.Close();
  EXPECT_FALSE(IsValidFile(file));
}
