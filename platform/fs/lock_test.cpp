// CFileLock: the lock-file name, the failure codes, stale lock files, and
// exclusion between processes.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "libplatform/files.h"
#include "platform/fs/lock_wait.h"
#include "tests/support/process_support.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::ChildProcess;
using testsupport::LinkExists;
using testsupport::TempDir;
using testsupport::WaitFor;

namespace {

// The failure code of taking the lock, or -1 when it was taken.
int LockCode(const CString& path, bool wait) {
  try {
    CFileLock lock(path, wait);
    return -1;
  } catch (const CFileLock::failure& f) {
    return f.code;
  }
}

// A child that holds the lock on `path` until `release` exists; it creates
// `held` once it holds the lock.
int HoldUntil(const TempDir& dir, const std::string& release) {
  CFileLock lock(dir.WPath("data.ini"), false);
  dir.WriteFile("held", "");
  // The parent releases or kills it; the deadline only ends a lost child.
  WaitFor([&] { return LinkExists(dir.Path(release)); }, std::chrono::seconds(90));
  return 0;
}

}  // namespace

TEST(CFileLock, LockFileIsThePathWithLckAndGoesAwayOnRelease) {
  TempDir dir;
  {
    CFileLock lock(dir.WPath("a.ini"), false);
    EXPECT_TRUE(LinkExists(dir.Path("a.ini.lck")));
    EXPECT_FALSE(LinkExists(dir.Path("a.ini")));  // the protected file is never touched
  }
  EXPECT_FALSE(LinkExists(dir.Path("a.ini.lck")));
}

TEST(CFileLock, SecondLockInTheSameProcessFails) {
  TempDir dir;
  CFileLock first(dir.WPath("a.ini"), false);
  EXPECT_EQ(LockCode(dir.WPath("a.ini"), false), 1);
  EXPECT_EQ(fs::LockAttempts(), 200);  // 10 ms apart: about two seconds
  // A waiting taker gives up after its last attempt (fewer here, to keep the
  // test short).
  fs::ScopedLockAttempts attempts(20);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LockCode(dir.WPath("a.ini"), true), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  EXPECT_TRUE(LinkExists(dir.Path("a.ini.lck"))) << "a failed taker leaves the holder's file";
}

TEST(CFileLock, OtherFailuresGiveCodeZeroAtOnce) {
  TempDir dir;
  EXPECT_EQ(LockCode(dir.WPath("missing/a.ini"), false), 0);
  EXPECT_EQ(LockCode(dir.WPath("missing/a.ini"), true), 0);
  dir.MakeDir("d.lck");  // the lock file is a directory
  EXPECT_EQ(LockCode(dir.WPath("d"), true), 0);
  EXPECT_TRUE(LinkExists(dir.Path("d.lck")));
}

TEST(CFileLock, ALinkPlantedAtTheLockFileIsRefused) {
  // In a shared folder, a link at the lock file's name must not make the
  // taker create or lock the file it points to.
  TempDir dir;
  MAKE_SYMLINK_OR_SKIP(dir.Path("victim"), dir.Path("a.ini.lck"));
  EXPECT_EQ(LockCode(dir.WPath("a.ini"), false), 0);
  EXPECT_FALSE(LinkExists(dir.Path("victim")));
  dir.WriteFile("victim", "x");
  EXPECT_EQ(LockCode(dir.WPath("a.ini"), true), 0);
  EXPECT_EQ(dir.ReadFile("victim"), "x");
  EXPECT_TRUE(testsupport::IsSymlink(dir.Path("a.ini.lck")));
}

TEST(CFileLock, StaleLockFileDoesNotBlock) {
  TempDir dir;
  dir.WriteFile("a.ini.lck", "left behind");
  EXPECT_EQ(LockCode(dir.WPath("a.ini"), false), -1);
  EXPECT_FALSE(LinkExists(dir.Path("a.ini.lck")));
}

TEST(CFileLock, FailureCarriesItsCodeOnly) {
  CFileLock::failure f(1);
  CFileLock::failure copy = f;
  EXPECT_EQ(copy.code, 1);
  EXPECT_STREQ(copy.what(), "Unknown exception");
}

TEST(CFileLockProcesses, HolderInAnotherProcessExcludes) {
  TempDir dir;
  ChildProcess holder([&] { return HoldUntil(dir, "release"); });
  ASSERT_TRUE(testsupport::WaitForChild(holder, [&] { return LinkExists(dir.Path("held")); }));
  EXPECT_EQ(LockCode(dir.WPath("data.ini"), false), 1);
  {
    fs::ScopedLockAttempts attempts(5);
    EXPECT_EQ(LockCode(dir.WPath("data.ini"), true), 0);
  }
  // A waiting taker gets the lock as soon as the holder lets go.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    dir.WriteFile("release", "");
  });
  auto start = std::chrono::steady_clock::now();
  {
    CFileLock lock(dir.WPath("data.ini"), true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  }
  release.join();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_FALSE(LinkExists(dir.Path("data.ini.lck")));
}

TEST(CFileLockProcesses, KilledHolderLeavesAFileThatDoesNotBlock) {
  TempDir dir;
  ChildProcess holder([&] { return HoldUntil(dir, "never"); });
  ASSERT_TRUE(testsupport::WaitForChild(holder, [&] { return LinkExists(dir.Path("held")); }));
  EXPECT_EQ(LockCode(dir.WPath("data.ini"), false), 1);
  holder.Kill();
  EXPECT_TRUE(LinkExists(dir.Path("data.ini.lck")));
  EXPECT_EQ(LockCode(dir.WPath("data.ini"), false), -1);
}

TEST(CFileLockProcesses, NeverTwoHoldersAtOnce) {
  // Several processes take and release one lock many times, retrying at once
  // when it is busy (which keeps takers opening the file while holders delete
  // it); inside, each claims a marker with an exclusive create, which fails
  // if anyone else is inside too.
  TempDir dir;
  constexpr int kProcesses = 4, kRounds = 200;
  auto worker = [&] {
    int doubles = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (int attempt = 0; attempt < 100000; ++attempt) {
        try {
          CFileLock lock(dir.WPath("shared"), false);
          const int made = testsupport::CreateExclusive(dir.Path("inside"));
          if (made != 0) {
            if (made == 1) ++doubles;
            break;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          testsupport::RemoveFileAt(dir.Path("inside"));
          break;
        } catch (const CFileLock::failure&) {
        }
      }
    }
    return doubles > 0 ? 1 : 0;
  };
  std::vector<std::unique_ptr<ChildProcess>> workers;
  for (int i = 0; i < kProcesses; ++i) workers.push_back(std::make_unique<ChildProcess>(worker));
  for (auto& w : workers) EXPECT_EQ(w->Wait(), 0) << "a second holder was inside";
  EXPECT_FALSE(LinkExists(dir.Path("shared.lck")));
}

TEST(CFileLock, ThreadsOfOneProcessExcludeEachOther) {
  TempDir dir;
  std::atomic<int> inside{0}, doubles{0}, taken{0};
  auto worker = [&] {
    for (int round = 0; round < 200; ++round) {
      for (int attempt = 0; attempt < 100000; ++attempt) {
        try {
          CFileLock lock(dir.WPath("shared"), false);
          if (inside.fetch_add(1) != 0) ++doubles;
          std::this_thread::sleep_for(std::chrono::microseconds(50));
          inside.fetch_sub(1);
          ++taken;
          break;
        } catch (const CFileLock::failure&) {
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  EXPECT_EQ(doubles.load(), 0);
  EXPECT_EQ(taken.load(), 800);
}
