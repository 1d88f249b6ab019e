// The monitors on the system's change notification, in a private temporary
// directory. Every test waits for what it expects with a deadline. Where the
// systems' own records differ (Linux lists what a directory holds when it
// appears; Windows reports a move between folders as a removal and an
// addition), a table says what each reports.
#include "libplatform/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

namespace zorvplatform {
namespace {

namespace fs = std::filesystem;
using testsupport::kWindows;
using testsupport::TempDir;
using testsupport::U8;
using testsupport::W;
using testsupport::WaitFor;
using Change = std::pair<unsigned long, std::string>;
using Changes = std::vector<Change>;

// Converts names to UTF-8 so results compare with std::string literals and print in failure
// messages; the action numbers are kept unchanged.
Changes Plain(const std::vector<std::pair<unsigned long, CString>>& list) {
  Changes out;
  for (const auto& [action, name] : list) out.emplace_back(action, U8(name));
  return out;
}

// Prints one "action name" line per change. The tests append it to failures so the whole record
// that was seen is shown.
std::string Show(const Changes& changes) {
  std::string text;
  for (const auto& [action, name] : changes) text += std::to_string(action) + " " + name + "\n";
  return text;
}

// True when `expected` occurs in `seen` in this order (other changes between).
bool InOrder(const Changes& expected, const Changes& seen) {
  // Each search starts just after the previous match, so an expected change must come later than
  // the one before it. For expected {a, b} and seen {b, a, b}, a is found at index 1 and b at
  // index 2, giving true.
  auto at = seen.begin();
  for (const auto& change : expected) {
    at = std::find(at, seen.end(), change);
    if (at == seen.end()) return false;
    ++at;
  }
  return true;
}

// Fetches from `monitor` until `expected` (and `also`) have been seen, each
// in its order.
bool Collect(CDirectoryMonitorEx& monitor, const Changes& expected, Changes& seen, const Changes& also = {}) {
  // `seen` belongs to the caller and grows across polls, so later checks count everything fetched.
  // An empty `also` always matches. WaitFor returns false when its deadline passes first.
  return WaitFor([&] {
    if (monitor.IsChangePending()) {
      Changes more = Plain(monitor.GetChanges());
      seen.insert(seen.end(), more.begin(), more.end());
    }
    return InOrder(expected, seen) && InOrder(also, seen);
  });
}

// Binary append mode adds the text without translation and creates the file if it is absent.
void Append(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

// ---------------------------------------------------------------------------
// CDirectoryMonitor

// Asks a monitor whether something changed. The Linux build's notifications
// are queued by the time a write returns; under Wine the Windows build's come
// through Wine's server a moment later, so there the question waits for them
// first (a Windows system signals them with the write, as Linux does).
template <class Monitor>
bool Asked(Monitor& monitor) {
  // Only the Windows build waits. Each question still consumes what it finds.
  if (kWindows) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  return monitor.IsChangePending();
}

TEST(DirectoryMonitor, AnswersOnceForManyChanges) {
  TempDir dir;
  fs::create_directory(dir.Path("sub"));
  CDirectoryMonitor monitor(dir.WPath("").GetString());
  // No change has happened since the monitor opened.
  EXPECT_FALSE(Asked(monitor));

  // Writes complete before the question, so their events are queued by then.
  dir.WriteFile("sub/inner.txt", "x");
  // Only entries of the watched directory itself count, so a file created inside sub does not
  // raise the signal.
  EXPECT_FALSE(Asked(monitor)) << "a change in a subdirectory";

  dir.WriteFile("a.txt", "1");
  Append(dir.Path("a.txt"), "2");
  // Two writes before one question give a single true, and the following question finds nothing.
  EXPECT_TRUE(Asked(monitor));
  EXPECT_FALSE(Asked(monitor));

  // Each step followed by its own question is seen on its own: the rename, and then the removal.
  fs::rename(dir.Path("a.txt"), dir.Path("b.txt"));
  EXPECT_TRUE(Asked(monitor));
  fs::remove(dir.Path("b.txt"));
  EXPECT_TRUE(Asked(monitor));
  EXPECT_FALSE(Asked(monitor));
}

TEST(DirectoryMonitor, ThrowsTheSystemErrorWhenItCannotWatch) {
  TempDir dir;
  dir.WriteFile("file", "");
  const auto& errors = testsupport::SystemErrors();
  struct Row {
    std::string path;
    int error;
  } rows[] = {{dir.Path("missing"), errors.missing},
              {dir.Path("file"), errors.not_a_directory},
              {"", errors.empty_path}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    try {
      CDirectoryMonitor monitor(W(row.path).GetString());
      // This is reached only when the constructor did not throw.
      ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
      EXPECT_EQ(e.GetErrorCode(), row.error);
    }
  }
}

// ---------------------------------------------------------------------------
// CFileChangeMonitor

// Sets a file's write time to a distinct value (hours back), so that no test
// depends on the file system's time granularity.
void SetWriteTime(const std::string& path, int hours_back) {
  // Going back whole hours makes each new time differ from the stored one by far more than any
  // timestamp granularity. Each test uses a different hours value for each step.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hours_back));
}

// Writes to a file and then gives it a distinct write time.
void WriteWithNewTime(const std::string& path, int hours_back) {
  Append(path, "x");
  SetWriteTime(path, hours_back);
}

TEST(DirectoryMonitor, ANewWriteTimeAloneIsAChange) {
  TempDir dir;
  dir.WriteFile("a.txt", "");
  dir.WriteFile("f.txt", "");
  CDirectoryMonitor monitor(dir.WPath("").GetString());
  CFileChangeMonitor file(dir.WPath("f.txt").GetString());
  // Only the write time changes and the content does not, yet the folder signal must be raised.
  SetWriteTime(dir.Path("a.txt"), 1);
  EXPECT_TRUE(Asked(monitor));
  EXPECT_FALSE(Asked(monitor));
  SetWriteTime(dir.Path("f.txt"), 2);
  // The file monitor's folder signal also saw the change to a.txt. Here its answer comes from the
  // time of f.txt, which moved back two hours.
  EXPECT_TRUE(Asked(file));
  EXPECT_FALSE(Asked(file));
}

TEST(FileChangeMonitor, TrueOncePerNewWriteTime) {
  TempDir dir;
  dir.WriteFile("f.txt", "");
  dir.WriteFile("other.txt", "");
  CFileChangeMonitor monitor(dir.WPath("f.txt").GetString());
  EXPECT_FALSE(Asked(monitor));

  WriteWithNewTime(dir.Path("other.txt"), 3);
  // The folder signal is raised, but f.txt keeps its time, so the answer is false and the signal
  // is spent.
  EXPECT_FALSE(Asked(monitor)) << "another file of the folder";

  WriteWithNewTime(dir.Path("f.txt"), 1);
  EXPECT_TRUE(Asked(monitor));
  EXPECT_FALSE(Asked(monitor));

  fs::remove(dir.Path("f.txt"));
  // The message names the time read for a removed file: it differs from the stored time once, and
  // is then stored itself.
  EXPECT_TRUE(Asked(monitor)) << "deleted: the zero time";
  EXPECT_FALSE(Asked(monitor));
  dir.WriteFile("f.txt", "again");
  // A new file has a current time, which differs from the stored removal time.
  EXPECT_TRUE(Asked(monitor)) << "created again";
}

TEST(FileChangeMonitor, WithoutAFolderFilterEveryQuestionComparesTheTimes) {
  TempDir dir;
  // The test runs in a child process because it changes the current directory, which is shared by
  // the whole process. Each nonzero return names the step that failed.
  int status = testsupport::RunInChildProcess([&] {
    std::error_code error;
    fs::current_path(dir.path(), error);
    if (error) return 1;
    dir.WriteFile("x.txt", "");
    // A bare name has no slash, so the folder is the empty path. Opening a watch on it throws, and
    // the monitor keeps no folder filter.
    CFileChangeMonitor bare(_T("x.txt"));
    // The folder does not exist, so its watch throws as well. The file is missing, so the two time
    // reads agree and no change is reported.
    CFileChangeMonitor missing_folder(W(dir.path() + "/nowhere/y.txt").GetString());
    if (Asked(bare) || Asked(missing_folder)) return 2;
    SetWriteTime(dir.Path("x.txt"), 2);
    // Without a filter, every question reads the time. The first question sees the new time and
    // stores it, so the second finds no difference.
    if (!Asked(bare) || Asked(bare)) return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(FileChangeMonitor, BackslashesAndEmptyPath) {
  TempDir dir;
  dir.WriteFile("f.txt", "");
  CString path = W(dir.path() + "/f.txt");
  path.Replace(_T('/'), _T('\\'));
  CFileChangeMonitor monitor(path.GetString());
  // Backslashes were turned into slashes before the first time was read, so the time stored and
  // the later time come from the same file.
  EXPECT_FALSE(Asked(monitor)) << "the first look used the same file";
  WriteWithNewTime(dir.Path("f.txt"), 1);
  EXPECT_TRUE(Asked(monitor));

  try {
    CFileChangeMonitor empty(_T(""));
    ADD_FAILURE() << "no exception";
  } catch (const CException& e) {
    // The empty path is refused with the same error the system gives for a missing path.
    EXPECT_EQ(e.GetErrorCode(), testsupport::SystemErrors().missing);
  }
}

// ---------------------------------------------------------------------------
// CDirectoryMonitorEx

struct Scenario {
  const char* name;
  std::function<void(const TempDir&)> before;  // runs before the watch starts
  std::function<void(const TempDir&)> act;
  Changes expected;          // in this order
  // No change in these tests carries a line break in its name, so with this default the check
  // never fails.
  std::string never = "\n";  // a name that must not be reported
  // An empty list always matches, so a scenario that gives no `also` is decided by `expected`
  // alone.
  Changes also = {};         // in this order too, in any order with `expected`
};

void RunScenarios(const std::vector<Scenario>& scenarios) {
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    // Each scenario gets a fresh tree: w is watched, and out is a target that is not watched.
    fs::create_directory(dir.Path("w"));
    fs::create_directory(dir.Path("out"));
    // Changes made here happen before the watch starts, so they must not appear in `seen`.
    s.before(dir);
    CDirectoryMonitorEx monitor(dir.WPath("w").GetString());
    // A failed start ends the whole function, and the remaining scenarios are skipped.
    ASSERT_TRUE(monitor.StartWatch());
    s.act(dir);
    Changes seen;
    EXPECT_TRUE(Collect(monitor, s.expected, seen, s.also)) << Show(seen);
    // The name in `never` must not appear at all, not merely out of order.
    for (const auto& change : seen) EXPECT_NE(change.second, s.never) << Show(seen);
  }
}

const auto kNothing = [](const TempDir&) {};

TEST(DirectoryMonitorEx, ReportsWhatChangedInTheFolder) {
  // The scenarios report creation and moving in as 1, moving out as 2, a write as 3, and a rename
  // inside the folder as 4 for the old name followed by 5 for the new one.
  std::vector<Scenario> scenarios = {
      {"create", kNothing, [](const TempDir& d) { d.WriteFile("w/a.txt", "x"); }, {{1, "a.txt"}}},
      {"a name beyond ASCII",
       kNothing,
       [](const TempDir& d) { d.WriteFile("w/\xc3\xa4.txt", "x"); },
       {{1, "\xc3\xa4.txt"}}},
      {"write",
       [](const TempDir& d) { d.WriteFile("w/a.txt", "x"); },
       [](const TempDir& d) { Append(d.Path("w/a.txt"), "y"); },
       {{3, "a.txt"}}},
      {"rename within",
       [](const TempDir& d) { d.WriteFile("w/a.txt", "x"); },
       [](const TempDir& d) { fs::rename(d.Path("w/a.txt"), d.Path("w/b.txt")); },
       {{4, "a.txt"}, {5, "b.txt"}}},
      {"rename out",
       [](const TempDir& d) { d.WriteFile("w/a.txt", "x"); },
       [](const TempDir& d) { fs::rename(d.Path("w/a.txt"), d.Path("out/a.txt")); },
       {{2, "a.txt"}}},
      {"rename in",
       [](const TempDir& d) { d.WriteFile("out/a.txt", "x"); },
       [](const TempDir& d) { fs::rename(d.Path("out/a.txt"), d.Path("w/a.txt")); },
       {{1, "a.txt"}}},
  };
  // Linux names are bytes; a Windows name is 16-bit text and has no such form.
  if (!kWindows) {
    // The same bytes must come back even though they are not read as UTF-8.
    scenarios.push_back({"names are bytes",
                         kNothing,
                         [](const TempDir& d) { d.WriteFile("w/\xff\xfe.bin", "x"); },
                         {{1, "\xff\xfe.bin"}}});
  }
  RunScenarios(scenarios);
}

TEST(DirectoryMonitorEx, ReportsWhatChangedInTheTree) {
  std::vector<Scenario> scenarios = {
      {"write in a subdirectory",
       [](const TempDir& d) { fs::create_directory(d.Path("w/sub")); },
       [](const TempDir& d) { d.WriteFile("w/sub/a.txt", "x"); },
       {{1, "sub/a.txt"}, {3, "sub/a.txt"}}},
      {"directory renamed, then written below",
       [](const TempDir& d) { fs::create_directories(d.Path("w/d/deep")); },
       [](const TempDir& d) {
         // The write comes after the rename, so it must appear under the new name e. The old path
         // in `never` shows that the watch followed the rename.
         fs::rename(d.Path("w/d"), d.Path("w/e"));
         d.WriteFile("w/e/deep/f.txt", "x");
       },
       {{4, "d"}, {5, "e"}, {1, "e/deep/f.txt"}},
       "d/deep/f.txt"},
      {"subdirectory deleted and made again",
       [](const TempDir& d) {
         fs::create_directory(d.Path("w/s"));
         d.WriteFile("w/s/x", "");
       },
       [](const TempDir& d) {
         // The removal reports the inner file before its directory. The directory made again is
         // watched anew, so its new file is reported.
         fs::remove_all(d.Path("w/s"));
         fs::create_directory(d.Path("w/s"));
         d.WriteFile("w/s/y", "");
       },
       {{2, "s/x"}, {2, "s"}, {1, "s"}, {1, "s/y"}}},
      {"directory moved out",
       [](const TempDir& d) { fs::create_directory(d.Path("w/m")); },
       [](const TempDir& d) {
         // A directory moved out is no longer followed, so g stays unreported. The file written in
         // w afterwards shows that watching continues.
         fs::rename(d.Path("w/m"), d.Path("out/m"));
         d.WriteFile("out/m/g", "");
         d.WriteFile("w/after", "");
       },
       {{2, "m"}, {1, "after"}},
       "m/g"},
  };
  auto rename_into_sub = [](const TempDir& d) { fs::rename(d.Path("w/a.txt"), d.Path("w/sub/a.txt")); };
  auto file_and_sub = [](const TempDir& d) {
    d.WriteFile("w/a.txt", "x");
    fs::create_directory(d.Path("w/sub"));
  };
  auto move_in = [](const TempDir& d) {
    fs::rename(d.Path("out/t"), d.Path("w/t"));
    d.WriteFile("w/t/u/g", "");
  };
  auto full_tree_outside = [](const TempDir& d) {
    fs::create_directories(d.Path("out/t/u"));
    d.WriteFile("out/t/u/f", "");
  };
  if (kWindows) {
    // A move to another folder of the tree is a removal and an addition, and
    // a directory moved in is one addition: what it holds is not listed.
    scenarios.push_back(
        {"rename into a subdirectory", file_and_sub, rename_into_sub, {{2, "a.txt"}, {1, "sub/a.txt"}}});
    // A directory moved in is a single addition here, so f, which it already held, is never named.
    // Only g, written afterwards, is reported.
    scenarios.push_back(
        {"directory with contents moved in", full_tree_outside, move_in, {{1, "t"}, {1, "t/u/g"}}, "t/u/f"});
  } else {
    scenarios.push_back(
        {"rename into a subdirectory", file_and_sub, rename_into_sub, {{4, "a.txt"}, {5, "sub/a.txt"}}});
    // f and g may both come from one listing, in the file system's order.
    scenarios.push_back({"directory with contents moved in",
                         full_tree_outside,
                         move_in,
                         {{1, "t"}, {1, "t/u"}, {1, "t/u/f"}},
                         "\n",
                         {{1, "t"}, {1, "t/u"}, {1, "t/u/g"}}});
  }
  RunScenarios(scenarios);
}

TEST(DirectoryMonitorEx, DirectoryRenamedBeforeItsWatchTookHoldIsFollowed) {
  // Each act is done before the monitor reads anything, so on Linux the
  // directory has its new name by the time its creation or move-in is
  // handled, and what it holds is listed under that name. Windows watches the
  // whole tree at once and reports each step as it happened.
  auto nothing = [](const TempDir&) {};
  struct Row {
    const char* name;
    std::function<void(const TempDir&)> before, act, later;
    Changes expected, expected_windows, expected_later;
  } rows[] = {
      {"made, written and renamed at once",
       nothing,
       [](const TempDir& d) {
         fs::create_directory(d.Path("w/d"));
         d.WriteFile("w/d/f", "x");
         fs::rename(d.Path("w/d"), d.Path("w/d2"));
       },
       [](const TempDir& d) {
         Append(d.Path("w/d2/f"), "y");
         d.WriteFile("w/d2/g", "");
       },
       {{1, "d"}, {4, "d"}, {5, "d2"}, {1, "d2/f"}},
       {{1, "d"}, {1, "d/f"}, {4, "d"}, {5, "d2"}},
       {{3, "d2/f"}, {1, "d2/g"}}},
      {"built in a staging folder, then renamed into place",
       [](const TempDir& d) { fs::create_directory(d.Path("w/stage")); },
       [](const TempDir& d) {
         fs::create_directory(d.Path("w/stage/sub"));
         d.WriteFile("w/stage/sub/f", "x");
         fs::rename(d.Path("w/stage"), d.Path("w/final"));
       },
       [](const TempDir& d) { Append(d.Path("w/final/sub/f"), "y"); },
       {{1, "stage/sub"}, {4, "stage"}, {5, "final"}, {1, "final/sub/f"}},
       {{1, "stage/sub"}, {1, "stage/sub/f"}, {4, "stage"}, {5, "final"}},
       {{3, "final/sub/f"}}},
      {"moved in and renamed at once",
       [](const TempDir& d) {
         fs::create_directories(d.Path("out/t/u"));
         d.WriteFile("out/t/u/f", "");
       },
       [](const TempDir& d) {
         fs::rename(d.Path("out/t"), d.Path("w/t"));
         fs::rename(d.Path("w/t"), d.Path("w/t2"));
       },
       [](const TempDir& d) { d.WriteFile("w/t2/u/g", ""); },
       {{1, "t"}, {4, "t"}, {5, "t2"}, {1, "t2/u"}, {1, "t2/u/f"}},
       {{1, "t"}, {4, "t"}, {5, "t2"}},
       {{1, "t2/u/g"}}},
  };
  // Each row gets a fresh tree and monitor. The first wait must succeed before the later changes
  // are made.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    fs::create_directory(dir.Path("w"));
    fs::create_directory(dir.Path("out"));
    row.before(dir);
    CDirectoryMonitorEx monitor(dir.WPath("w").GetString());
    ASSERT_TRUE(monitor.StartWatch());
    row.act(dir);
    Changes seen;
    // Each system records the same acts differently, so the row gives one expected list per
    // system.
    ASSERT_TRUE(Collect(monitor, kWindows ? row.expected_windows : row.expected, seen)) << Show(seen);
    row.later(dir);
    // The later changes under the new name show that the renamed directory is still watched.
    EXPECT_TRUE(Collect(monitor, row.expected_later, seen)) << Show(seen);
    for (const auto& change : seen) {
      if (change.first != 1) continue;
      // An addition reported both from a directory listing and from an event would appear twice
      // here.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), change), 1) << Show(seen);
    }
    // The acts are small, so nothing may have been dropped.
    EXPECT_FALSE(monitor.ChangesLost());
  }
}

TEST(DirectoryMonitorEx, NestedBurstLosesNothingAndRepeatsNothing) {
  TempDir dir;
  CDirectoryMonitorEx monitor(dir.WPath("").GetString());
  ASSERT_TRUE(monitor.StartWatch());
  // The same monitor serves all ten rounds. Each round collects into its own `seen` after earlier
  // rounds were already fetched.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::string top = "p" + std::to_string(round);
    fs::create_directories(dir.Path(top + "/q/r"));
    dir.WriteFile(top + "/f0", "");
    dir.WriteFile(top + "/q/f1", "");
    dir.WriteFile(top + "/q/r/f2", "");
    const std::string sentinel = "done" + std::to_string(round);
    // The sentinel in the root is written last. The counts below rely on the round's nested
    // entries having been reported by the time it is seen.
    dir.WriteFile(sentinel, "");
    Changes seen;
    ASSERT_TRUE(Collect(monitor, {{1, sentinel}}, seen)) << Show(seen);
    // The empty suffix stands for the top directory itself. Each of the six paths must be added
    // exactly once.
    for (const std::string name : {"", "/q", "/q/r", "/f0", "/q/f1", "/q/r/f2"}) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), Change{1, top + name}), 1) << top + name << "\n"
                                                                                << Show(seen);
    }
  }
}

TEST(DirectoryMonitorEx, QueueOverflowDropsTheBatchAndWatchingGoesOn) {
  const std::string prefix(100, 'n');
  // A name is the 100-character prefix plus a six-digit number (100000 + i while i is below
  // 900000), hence the length passed.
  const long count = testsupport::CreationsThatOverflowAMonitor(prefix.size() + 6);
  // The skip happens when the helper gives no positive count.
  if (count <= 0) GTEST_SKIP() << "the system's queue limit is unknown or too large";
  TempDir dir;
  CDirectoryMonitorEx monitor(dir.WPath("").GetString());
  ASSERT_TRUE(monitor.StartWatch());
  fs::create_directory(dir.Path("sub"));
  Changes seen;
  // Waiting for sub shows the watch is active, and sub's own watch is in place before the flood.
  ASSERT_TRUE(Collect(monitor, {{1, "sub"}}, seen)) << Show(seen);
  // More creations than the system keeps, while nobody polls.
  for (long i = 0; i < count; ++i) std::ofstream(dir.Path(prefix + std::to_string(100000 + i)));
  // The loss is learned only when changes are read, so asking before GetChanges gives false.
  EXPECT_FALSE(monitor.ChangesLost()) << "not learned before the changes are read";
  EXPECT_TRUE(monitor.IsChangePending());
  Changes changes = Plain(monitor.GetChanges());
  // Linux loses the whole queue; Windows delivers the read that completed
  // before its buffer overflowed.
  if (kWindows)
    EXPECT_LT(changes.size(), static_cast<std::size_t>(count));
  else
    EXPECT_EQ(changes, Changes{});
  // ChangesLost reports the loss once and then clears it.
  EXPECT_TRUE(monitor.ChangesLost());
  EXPECT_FALSE(monitor.ChangesLost()) << "answered once";
  dir.WriteFile("sub/after", "");
  seen.clear();
  // A file created in sub shows that the subdirectory's watch survived the overflow.
  EXPECT_TRUE(Collect(monitor, {{1, "sub/after"}}, seen)) << Show(seen);
}

TEST(DirectoryMonitorEx, StartStopAndRestart) {
  TempDir dir;
  CDirectoryMonitorEx missing(dir.WPath("missing").GetString());
  // A failed start leaves the monitor stopped, and each query below answers false or empty.
  EXPECT_FALSE(missing.StartWatch());
  EXPECT_FALSE(missing.IsChangePending());
  EXPECT_TRUE(missing.GetChanges().empty());
  EXPECT_FALSE(missing.ResumeWatch());

  CDirectoryMonitorEx monitor(dir.WPath("").GetString());
  // Construction does not start a watch.
  EXPECT_FALSE(monitor.IsChangePending()) << "stopped after construction";
  ASSERT_TRUE(monitor.StartWatch());
  // A watch that has just started has nothing queued.
  EXPECT_TRUE(monitor.GetChanges().empty());
  dir.WriteFile("one", "");
  Changes seen;
  ASSERT_TRUE(Collect(monitor, {{1, "one"}}, seen));
  EXPECT_FALSE(monitor.IsChangePending());

  monitor.StopWatch();
  // Stopping twice is harmless because the second reset finds nothing.
  monitor.StopWatch();
  dir.WriteFile("while-stopped", "");
  // No watcher exists, so the file written while stopped is not recorded anywhere.
  EXPECT_FALSE(monitor.IsChangePending());
  EXPECT_TRUE(monitor.GetChanges().empty());
  ASSERT_TRUE(monitor.StartWatch());
  // StartWatch on a watching monitor stops it and starts again, so it succeeds.
  ASSERT_TRUE(monitor.StartWatch()) << "a restart of a watching monitor";
  // The new watcher began after while-stopped was written, so that file is never reported.
  EXPECT_FALSE(monitor.IsChangePending());
  dir.WriteFile("two", "");
  seen.clear();
  ASSERT_TRUE(Collect(monitor, {{1, "two"}}, seen));
  EXPECT_EQ(
      std::count_if(seen.begin(), seen.end(), [](const Change& c) { return c.second == "while-stopped"; }),
      0);
}

TEST(DirectoryMonitorEx, ResumeDiscardsButKeepsFollowingTheTree) {
  TempDir dir;
  CDirectoryMonitorEx monitor(dir.WPath("").GetString());
  ASSERT_TRUE(monitor.StartWatch());
  fs::create_directory(dir.Path("n"));
  ASSERT_TRUE(WaitFor([&] { return monitor.IsChangePending(); }));
  // Resume drops the queued creation of n. The check that follows proves nothing is left.
  EXPECT_TRUE(monitor.ResumeWatch());
  EXPECT_FALSE(monitor.IsChangePending());
  EXPECT_TRUE(monitor.GetChanges().empty());
  // n was followed before the discard and still is, so a file created inside it is reported.
  dir.WriteFile("n/f", "");
  Changes seen;
  EXPECT_TRUE(Collect(monitor, {{1, "n/f"}}, seen)) << Show(seen);
}

TEST(DirectoryMonitorEx, GetDirNameIsThePathAsGiven) {
  // The stored name is the string as given: no separator is changed or stripped.
  for (const WCHAR* path : {_T("/tmp/x/"), _T("rel/dir"), _T("a\\b\\"), _T("")}) {
    CDirectoryMonitorEx monitor(path);
    EXPECT_EQ(monitor.GetDirName(), CString(path));
  }
  CDirectoryMonitorEx null_path(static_cast<const WCHAR*>(nullptr));
  // A null pointer gives an empty name and throws nothing.
  EXPECT_TRUE(null_path.GetDirName().IsEmpty());
}

TEST(DirectoryMonitorEx, TrailingSeparatorGivesTheSameNames) {
  TempDir dir;
  CDirectoryMonitorEx monitor(W(dir.path() + "/").GetString());
  ASSERT_TRUE(monitor.StartWatch());
  fs::create_directory(dir.Path("d"));
  dir.WriteFile("d/f", "");
  Changes seen;
  // A trailing slash must not add a leading separator or an empty part to the reported names.
  EXPECT_TRUE(Collect(monitor, {{1, "d"}, {1, "d/f"}}, seen)) << Show(seen);
}

TEST(DirectoryMonitorEx, CopiesWatchOnTheirOwn) {
  TempDir dir;
  CDirectoryMonitorEx source(dir.WPath("").GetString());
  // The copy is made before the source starts watching, so it stays stopped.
  CDirectoryMonitorEx stopped_copy(source);
  ASSERT_TRUE(source.StartWatch());
  auto copy = std::make_unique<CDirectoryMonitorEx>(source);
  CDirectoryMonitorEx assigned(_T(""));
  // Assignment from a watching source starts a watch of its own.
  assigned = source;
  EXPECT_EQ(copy->GetDirName(), source.GetDirName());

  dir.WriteFile("a", "");
  Changes seen_source, seen_copy, seen_assigned;
  // Each monitor collects "a" from its own queue, so one fetching does not take it from another.
  EXPECT_TRUE(Collect(*copy, {{1, "a"}}, seen_copy));
  EXPECT_TRUE(Collect(assigned, {{1, "a"}}, seen_assigned));
  // Destroying the copy must leave the source's watch and queue untouched.
  copy.reset();  // the source keeps its own watch and its own changes
  EXPECT_TRUE(Collect(source, {{1, "a"}}, seen_source));
  EXPECT_FALSE(stopped_copy.IsChangePending());
  EXPECT_EQ(stopped_copy.GetDirName(), source.GetDirName());
}

// ---------------------------------------------------------------------------
// CFileChangeMonitorEx

bool Pending(CFileChangeMonitorEx& monitor) {
  // IsChangePending becomes true only once fresh matching changes are fetched, so it is polled
  // until the deadline.
  return WaitFor([&] { return monitor.IsChangePending(); });
}

TEST(FileChangeMonitorEx, KeepsTheChangesOfItsFileOnly) {
  TempDir dir;
  dir.WriteFile("watched.txt", "");
  dir.WriteFile("other.txt", "");
  fs::create_directory(dir.Path("sub"));
  CFileChangeMonitorEx monitor(dir.WPath("watched.txt").GetString());
  // Windows opens watched.txt under this name but reports its own name; on
  // Linux it is another file that nothing touches.
  CFileChangeMonitorEx other_case(dir.WPath("WATCHED.TXT").GetString());

  Append(dir.Path("other.txt"), "x");
  dir.WriteFile("sub/watched.txt", "x");
  // On Linux this differently cased name is a separate file, and the filter must reject it.
  if (!kWindows) dir.WriteFile("Watched.txt", "x");  // another name on Linux only
  // Changes to other files, to the same name in sub, and to another case are all fetched and
  // dropped, so nothing is pending and the kept list stays empty.
  EXPECT_FALSE(monitor.IsChangePending());
  EXPECT_TRUE(monitor.GetChanges().empty());

  Append(dir.Path("watched.txt"), "x");
  ASSERT_TRUE(Pending(monitor));
  Changes changes = Plain(monitor.GetChanges());
  ASSERT_FALSE(changes.empty());
  // A write can be reported more than once, so each entry is checked and the count is not.
  for (const auto& c : changes) EXPECT_EQ(c, (Change{3, "watched.txt"}));
  // GetChanges hands the list over and leaves it empty.
  EXPECT_TRUE(monitor.GetChanges().empty());

  fs::rename(dir.Path("watched.txt"), dir.Path("gone.txt"));
  ASSERT_TRUE(Pending(monitor));
  // Renaming the file away is reported under the watched name as a rename's old side.
  EXPECT_EQ(Plain(monitor.GetChanges()), (Changes{{4, "watched.txt"}}));
  fs::rename(dir.Path("other.txt"), dir.Path("watched.txt"));
  ASSERT_TRUE(Pending(monitor));
  // A file renamed onto the watched name is reported as the rename's new side.
  EXPECT_EQ(Plain(monitor.GetChanges()), (Changes{{5, "watched.txt"}}));
  other_case.IsChangePending();
  // The full path of each change is compared with the watched path exactly, so a change that names
  // watched.txt does not match the upper-case path.
  EXPECT_TRUE(other_case.GetChanges().empty()) << "names are compared with their letter case";
}

TEST(FileChangeMonitorEx, AnswersFromFreshChangesOnlyAndKeepsTheList) {
  TempDir dir;
  CFileChangeMonitorEx monitor(W(dir.path() + "/f.txt").GetString());
  dir.WriteFile("f.txt", "x");
  ASSERT_TRUE(Pending(monitor));
  // The stored list alone does not make it true: the answer needs changes fetched by this very
  // question.
  EXPECT_FALSE(monitor.IsChangePending()) << "the list alone does not make it true";
  Changes changes = Plain(monitor.GetChanges());
  ASSERT_FALSE(changes.empty());
  // The monitor started before the file existed, so the creation is the first entry.
  EXPECT_EQ(changes.front(), (Change{1, "f.txt"}));
}

TEST(FileChangeMonitorEx, BackslashesAreSeparators) {
  TempDir dir;
  CString path = W(dir.path() + "/f.txt");
  path.Replace(_T('/'), _T('\\'));
  // The path holds backslashes only; as "/" they name the temporary file.
  CFileChangeMonitorEx monitor(path.GetString());
  dir.WriteFile("f.txt", "x");
  ASSERT_TRUE(Pending(monitor));
  EXPECT_EQ(Plain(monitor.GetChanges()).front(), (Change{1, "f.txt"}));
}

TEST(FileChangeMonitorEx, BareNameAndEmptyPath) {
  // An empty path and a null pointer both become an empty CString, which is refused.
  EXPECT_THROW(CFileChangeMonitorEx(_T("")), CException);
  EXPECT_THROW(CFileChangeMonitorEx(static_cast<const WCHAR*>(nullptr)), CException);
  TempDir dir;
  int status = testsupport::RunInChildProcess([&] {
    std::error_code error;
    fs::current_path(dir.path(), error);
    if (error) return 1;
    // With no slash the folder is the empty path. The test expects this monitor never to report,
    // even after a write to the file.
    CFileChangeMonitorEx monitor(_T("x.txt"));
    dir.WriteFile("x.txt", "x");
    // A folder watch would have seen the write by now: it was complete before the question.
    return monitor.IsChangePending() ? 2 : 0;
  });
  EXPECT_EQ(status, 0);
}

// ---------------------------------------------------------------------------
// platformctl watch

TEST(PlatformctlWatch, PrintsChangesUntilInterrupted) {
  SKIP_ON_WINDOWS("stops platformctl with SIGINT through the build machine's timeout");
  TempDir dir;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // The writer keeps creating f0, f1 and so on every 50 ms until the watch has ended.
    for (int i = 0; !done; ++i) {
      dir.WriteFile("f" + std::to_string(i), "");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // timeout sends SIGINT after 1.5 seconds. Exit status 124 shows that the watch was still running
  // when it was stopped.
  auto result = testsupport::RunChild({"timeout", "-s", "INT", "1.5", PLATFORMCTL_PATH, "watch", dir.path()});
  done = true;
  writer.join();
  EXPECT_EQ(result.exit_code, 124) << result.err;
  EXPECT_NE(result.out.find("added f"), std::string::npos) << result.out;

  dir.WriteFile("one.txt", "");
  done = false;
  std::thread toucher([&] {
    for (int i = 0; !done; ++i) {
      Append(dir.Path("one.txt"), "x");
      // f0 is written along with one.txt, so the --file filter must keep f0 out of the output.
      Append(dir.Path("f0"), "x");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  auto single = testsupport::RunChild(
      {"timeout", "-s", "INT", "1.5", PLATFORMCTL_PATH, "watch", dir.path(), "--file", "one.txt"});
  done = true;
  toucher.join();
  EXPECT_NE(single.out.find("modified one.txt\n"), std::string::npos) << single.out;
  EXPECT_EQ(single.out.find("f0"), std::string::npos) << single.out;
}

TEST(PlatformctlWatch, RefusesWhatItCannotWatch) {
  TempDir dir;
  dir.WriteFile("one.txt", "");
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // a part of the message
  } rows[] = {
      {{dir.Path("missing")}, 1, "cannot watch"},
      {{}, 2, "expects DIR"},
      {{dir.path(), "--file"}, 2, "usage"},
      {{dir.path(), "--file", dir.Path("one.txt")}, 2, "not absolute"},
      {{dir.path(), "--file", "nowhere/one.txt"}, 1, "nowhere is not a directory"},
      {{dir.path(), "--file", "sub/"}, 2, "name a file"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> argv{PLATFORMCTL_PATH, "watch"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    auto r = testsupport::RunChild(argv);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_NE(r.err.find(row.err), std::string::npos);
  }
}

TEST(PlatformctlWatch, SaysWhenReadyAndEndsRecordsWithNul) {
  SKIP_ON_WINDOWS(
      "runs platformctl from sh with the build machine's timeout, and names a file with a line"
      " break, which a Windows name cannot hold");
  TempDir dir;
  // The change is made only once the watch says it is ready.
  const char* script = R"(timeout -s INT 1.5 "$1" watch "$2" -0 2>"$2.err" &
for i in $(seq 100); do grep -q ready "$2.err" && break; sleep 0.02; done
: > "$2/two
lines"
wait)";
  fs::create_directory(dir.Path("w"));
  auto r = testsupport::RunChild({"sh", "-c", script, "sh", PLATFORMCTL_PATH, dir.Path("w")});
  // With -0 a record ends in NUL rather than a line break: "added" (5) + space (1) + "two" (3) +
  // line break (1) + "lines" (5) + NUL (1) = 16 bytes. The length is given explicitly so the NUL
  // is part of the string compared.
  EXPECT_EQ(r.out.substr(0, 16), std::string("added two\nlines\0", 16)) << r.out;
  EXPECT_NE(dir.ReadFile("w.err").find("ready"), std::string::npos);
}

}  // namespace
}  // namespace zorvplatform
