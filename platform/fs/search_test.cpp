// CFileSearch: order of passes, post-order directories, patterns, stop rules,
// swallowed exceptions, symbolic links and lossless names.

#include <algorithm>
#include <set>

#include "libplatform/files.h"
#include "platform/fs/search_pattern.h"
#include "tests/support/path_forms.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::NativeSeparators;
using testsupport::TempDir;
using testsupport::U8;

namespace {

// Records every callback as "F path" or "D path" (relative to a root, which
// is given with "/"; recorded with "/" as well).
struct Recorder : CFileSearch::IFsCallback {
  // The root is held with system separators so that the prefix comparison in Record matches what
  // the search reports.
  explicit Recorder(const std::string& root) : root(NativeSeparators(root)) {}
  bool OnFile(const WCHAR* path) override { return Record("F ", path); }
  bool OnDirectory(const WCHAR* path) override { return Record("D ", path); }
  // Strips the root, rewrites the system's separator as "/", records the call, then applies the
  // throw and stop settings in that order.
  bool Record(const char* kind, const WCHAR* path) {
    std::string p = U8(path);
    // The prefix is removed only when present; with an empty root the full path is recorded.
    if (p.compare(0, root.size(), root) == 0) p = p.substr(root.size());
    // Names are joined with the system's own separator.
    std::string written = p;
    // The first character of the converted "/" is the system's separator.
    std::replace(written.begin(), written.end(), NativeSeparators("/")[0], '/');
    // Converting back must reproduce the reported text; a "/" reported on a system whose separator
    // is different would break this.
    EXPECT_EQ(NativeSeparators(written), p) << "a separator that is not the system's own";
    calls.push_back(kind + written);
    // With throw_after 3, the fourth call is recorded before the int is thrown, so four calls
    // remain on record.
    if (throw_after >= 0 && static_cast<int>(calls.size()) > throw_after) throw 42;
    // Returning true asks the search to stop. With stop_after 3, the third call is the last one
    // that may happen.
    return stop_after >= 0 && static_cast<int>(calls.size()) >= stop_after;
  }
  std::string root;
  std::vector<std::string> calls;
  // -1 turns the stop rule off.
  int stop_after = -1;
  // -1 turns the throw rule off.
  int throw_after = -1;
};

// top/a.txt, top/z.txt, top/sub/b.txt, top/sub/deep/c.txt
void MakeTree(const TempDir& dir) {
  // Each directory is made before anything is written into it.
  dir.MakeDir("top");
  dir.MakeDir("top/sub");
  dir.MakeDir("top/sub/deep");
  dir.WriteFile("top/a.txt", "a");
  dir.WriteFile("top/z.txt", "z");
  dir.WriteFile("top/sub/b.txt", "b");
  dir.WriteFile("top/sub/deep/c.txt", "c");
}

// A path below the temporary directory in the system's form.
CString NativePath(const TempDir& dir, const std::string& name) {
  return testsupport::W(NativeSeparators(dir.Path(name)));
}

// Used where only the set of names matters, because the system decides the order of entries within
// one directory.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// A post-order walk. The top directory's files come first, then sub's file, then deep's file, then
// deep, then sub; the starting directory itself is never reported, which gives six calls.
TEST(CFileSearch, RecursiveWalkReportsFilesFirstAndDirectoriesAfterTheirContents) {
  TempDir dir;
  MakeTree(dir);
  Recorder rec(dir.path() + "/");
  CFileSearch().FindFile(NativePath(dir, "top"), _T("*.*"), &rec, true);
  ASSERT_EQ(rec.calls.size(), 6u);
  // The two top files come first, in the system's order.
  EXPECT_EQ(Sorted({rec.calls[0], rec.calls[1]}), (std::vector<std::string>{"F top/a.txt", "F top/z.txt"}));
  EXPECT_EQ(
      std::vector<std::string>(rec.calls.begin() + 2, rec.calls.end()),
      (std::vector<std::string>{"F top/sub/b.txt", "F top/sub/deep/c.txt", "D top/sub/deep", "D top/sub"}));
}

// With an empty root the full paths are compared, so the two runs must produce identical text.
TEST(CFileSearch, TrailingSeparatorGivesTheSamePaths) {
  TempDir dir;
  MakeTree(dir);
  Recorder plain(""), slashed("");
  CFileSearch().FindFile(NativePath(dir, "top"), _T("*"), &plain, true);
  CFileSearch().FindFile(NativePath(dir, "top/"), _T("*"), &slashed, true);
  EXPECT_EQ(Sorted(plain.calls), Sorted(slashed.calls));
  // Exactly one entry, which fails if a doubled separator or a duplicate call appears.
  EXPECT_EQ(std::count(plain.calls.begin(), plain.calls.end(), "F " + dir.Path("top/a.txt")), 1);
}

// Without recursion only top's two files are reported, and no directory is.
TEST(CFileSearch, NonRecursiveReportsOnlyTheDirectorysFiles) {
  TempDir dir;
  MakeTree(dir);
  Recorder rec(dir.path() + "/");
  CFileSearch().FindFile(NativePath(dir, "top"), _T("*.*"), &rec, false);
  EXPECT_EQ(Sorted(rec.calls), (std::vector<std::string>{"F top/a.txt", "F top/z.txt"}));
}

// The pattern selects files only; every directory is still entered and reported. "*.log" also
// matches a name that starts with a dot.
TEST(CFileSearch, PatternFiltersFilesButEveryDirectoryIsEntered) {
  TempDir dir;
  MakeTree(dir);
  dir.WriteFile("top/sub/deep/x.log", "");
  dir.WriteFile("top/.hidden.log", "");
  Recorder rec(dir.path() + "/");
  CFileSearch().FindFile(NativePath(dir, "top"), _T("*.log"), &rec, true);
  // Each directory holds at most one match, so the exact order can be checked.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"F top/.hidden.log", "F top/sub/deep/x.log",
                                                 "D top/sub/deep", "D top/sub"}));
}

// The count equals the stop point, so no callback runs after one returns true.
TEST(CFileSearch, StopsAtOnceWhenACallbackSaysSo) {
  TempDir dir;
  MakeTree(dir);
  for (int stop : {1, 3, 5}) {
    SCOPED_TRACE(stop);
    Recorder rec(dir.path() + "/");
    rec.stop_after = stop;
    CFileSearch().FindFile(NativePath(dir, "top"), _T("*.*"), &rec, true);
    EXPECT_EQ(rec.calls.size(), static_cast<std::size_t>(stop));
  }
}

// A CFileException pointer from OnFile ends the walk after its first call, and FindFile does not
// let the exception out. An int thrown on the fourth recorded call is swallowed the same way.
TEST(CFileSearch, ExceptionFromACallbackEndsTheWalkQuietly) {
  TempDir dir;
  MakeTree(dir);
  struct Thrower : CFileSearch::IFsCallback {
    int calls = 0;
    bool OnFile(const WCHAR*) override {
      ++calls;
      throw new CFileException(CFileException::accessDenied);
    }
    bool OnDirectory(const WCHAR*) override { return false; }
  } thrower;
  EXPECT_NO_THROW(CFileSearch().FindFile(NativePath(dir, "top"), _T("*.*"), &thrower, true));
  EXPECT_EQ(thrower.calls, 1);
  Recorder rec(dir.path() + "/");
  rec.throw_after = 3;
  EXPECT_NO_THROW(CFileSearch().FindFile(NativePath(dir, "top"), _T("*.*"), &rec, true));
  EXPECT_EQ(rec.calls.size(), 4u);
}

// An empty pattern, a null pattern, a missing directory and a file given as the directory all give
// no callbacks.
TEST(CFileSearch, NothingHappensForBadArguments) {
  TempDir dir;
  MakeTree(dir);
  Recorder rec("");
  CFileSearch search;
  search.FindFile(NativePath(dir, "top"), _T(""), &rec, true);
  search.FindFile(NativePath(dir, "top"), nullptr, &rec, true);
  search.FindFile(NativePath(dir, "missing"), _T("*"), &rec, true);
  search.FindFile(NativePath(dir, "top/a.txt"), _T("*"), &rec, true);
  EXPECT_TRUE(rec.calls.empty());
  // A null callback must simply return.
  search.FindFile(NativePath(dir, "top"), _T("*"), nullptr, true);
}

// An empty directory and a null directory both mean the current one. The root is the full path, so
// the recorded names come out as "a.txt" and "z.txt".
TEST(CFileSearch, EmptyDirectoryMeansTheCurrentDirectory) {
  TempDir dir;
  MakeTree(dir);
  const std::string real = testsupport::FullPath(dir.Path("top"));
  ASSERT_FALSE(real.empty());
  Recorder rec(real + "/");
  {
    testsupport::ScopedCurrentDirectory here(dir.Path("top"));
    ASSERT_TRUE(here.ok());
    CFileSearch().FindFile(_T(""), _T("a.*"), &rec, false);
    CFileSearch().FindFile(nullptr, _T("z.*"), &rec, false);
  }
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"F a.txt", "F z.txt"}));
}

// Links are reported as files and never entered. Following "cycle", which points to "..", would
// repeat entries, and the set-size check catches any name reported twice. The dangling link is
// still reported.
TEST(CFileSearch, SymbolicLinksAreFilesAndNeverFollowed) {
  TempDir dir;
  MakeTree(dir);
  dir.MakeDir("outside");
  dir.WriteFile("outside/secret.txt", "");
  MAKE_SYMLINK_OR_SKIP("..", dir.Path("top/sub/cycle"));
  MAKE_SYMLINK_OR_SKIP("../outside", dir.Path("top/out"));
  MAKE_SYMLINK_OR_SKIP("nowhere", dir.Path("top/dangling"));
  Recorder rec(dir.path() + "/");
  CFileSearch().FindFile(NativePath(dir, "top"), _T("*"), &rec, true);
  std::set<std::string> calls(rec.calls.begin(), rec.calls.end());
  EXPECT_EQ(calls.size(), rec.calls.size()) << "nothing is reported twice";
  EXPECT_EQ(calls, (std::set<std::string>{"F top/a.txt", "F top/z.txt", "F top/out", "F top/dangling",
                                          "F top/sub/b.txt", "F top/sub/cycle", "F top/sub/deep/c.txt",
                                          "D top/sub/deep", "D top/sub"}));
  // The starting directory may itself be a link.
  MAKE_SYMLINK_OR_SKIP("top", dir.Path("top-link"));
  // When the starting directory is itself a link, paths are reported under the link's name.
  Recorder via(dir.path() + "/");
  CFileSearch().FindFile(NativePath(dir, "top-link"), _T("a.txt"), &via, false);
  EXPECT_EQ(via.calls, (std::vector<std::string>{"F top-link/a.txt"}));
}

// The two names here are not valid UTF-8. Reported paths must still convert back to the exact
// bytes.
TEST(CFileSearch, NamesThatAreNotUtf8RoundTrip) {
  TempDir dir;
  dir.MakeDir("top");
  const std::string bad = "bad\xff\xfe.txt";
  const std::string baddir = "dir\xc3(";
  dir.MakeDir("top/" + baddir);
  dir.WriteFile("top/" + bad, "1");
  dir.WriteFile("top/" + baddir + "/\xe2\x82\xac.txt", "2");
  struct Collect : CFileSearch::IFsCallback {
    std::vector<CString> files, dirs;
    // The comma operator stores the path and then returns false, so the walk continues.
    bool OnFile(const WCHAR* path) override { return files.emplace_back(path), false; }
    bool OnDirectory(const WCHAR* path) override { return dirs.emplace_back(path), false; }
  } collect;
  CFileSearch().FindFile(NativePath(dir, "top"), _T("*"), &collect, true);
  ASSERT_EQ(collect.files.size(), 2u);
  ASSERT_EQ(collect.dirs.size(), 1u);
  // Every reported name leads back to the same file.
  for (const CString& f : collect.files) {
    SCOPED_TRACE(testsupport::Hex(NameToUtf8(f.View())));
    EXPECT_TRUE(FileExists(f));
    EXPECT_EQ(FileSize(f), 1u);
  }
  EXPECT_EQ(NameToUtf8(collect.dirs[0].View()), NativeSeparators(dir.Path("top/" + baddir)));
  EXPECT_TRUE(DirectoryExists(collect.dirs[0]));
  // "?" takes one character: the euro sign (three bytes) or one stray byte.
  Recorder rec(dir.path() + "/");
  CFileSearch().FindFile(NativePath(dir, "top"), _T("bad??.txt"), &rec, true);
  CFileSearch().FindFile(NativePath(dir, "top/" + baddir), _T("?.txt"), &rec, false);
  EXPECT_EQ(rec.calls.size(), 3u);  // two files and the directory
}

TEST(NamePattern, Table) {
  // Sixty 'a' with no 'b' against "a*a*a*a*a*b": this must return false, and it finishes without
  // recursion.
  static const std::string many_a(60, 'a');
  struct Row {
    const char* pattern;
    const char* name;
    bool expected;
  } rows[] = {
      {"*.*", "noext", true},
      {"*.*", ".profile", true},
      {"*", "anything", true},
      {"*.txt", "a.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.TXT", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c",
       "a\xc3\xa9"
       "c",
       true},
      {"a?c",
       "a\xff"
       "c",
       true},
      {"?", "\xf0\x9f\x98\x80", true},
      {"??", "\xf0\x9f\x98\x80", false},
      // An encoded surrogate or an overlong form is not UTF-8: each of its
      // bytes is one unit of the 16-bit name, so one "?" each.
      {"???", "\xed\xa0\x80", true},
      {"?", "\xed\xa0\x80", false},
      {"???", "\xe0\x80\xaf", true},
      {"?", "\xe0\x80\xaf", false},
      {"*a*b*c", "xxaxxbxxc", true},
      {"*a*b*c", "xxaxxcxxb", false},
      {"**", "", true},
      {"a*", "a", true},
      {"*x", "", false},
      {"exact", "exact", true},
      {"exact", "exact2", false},
      {"*.", "name", false},
      {"a*a*a*a*a*b", many_a.c_str(), false},
  };
  // Each row builds a fresh pattern; the trace shows the name in hex because some names are not
  // printable.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " / " + testsupport::Hex(row.name));
    EXPECT_EQ(fs::NamePattern(row.pattern).Matches(row.name), row.expected);
  }
}
