// The whole-file write paths with each of their system steps failing in
// turn, on whichever system the tests run. A sweep runs one write path again
// and again, failing its first step, then its second, and so on (with an I/O
// error, a full disk and a refusal) until a run takes fewer steps than the
// one to fail, and checks after every run:
// - the file holds exactly the old or the new content, and the status says
//   which (a failure means the old one, except a failed flush of the folder
//   after the new file took the old one's place, which is reported too);
// - no other file was left in the folder, unless removing it failed;
// - the file kept its owner and permissions (Linux) or attributes (Windows).
#include "platform/os/write_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/file.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace zorvplatform::os;
using testsupport::TempDir;
using zorvplatform::FileHandle;
using zorvplatform::kNoFile;

// The backend's hooks, with the `nth` step failing with `error`. With
// `refuse_new_files`, every new file is refused as a folder without write
// permission refuses it (outside the count), which sends a replacement down
// the in-place path. With `no_reserve`, the file system reserves no room
// ahead (as on Windows).
class FaultyHooks final : public WriteHooks {
 public:
  FaultyHooks(int nth, ErrorCode error, bool refuse_new_files, bool no_reserve)
      : nth_(nth), error_(error), refuse_new_files_(refuse_new_files), no_reserve_(no_reserve) {}

  int steps() const { return steps_; }
  // The step that failed, or "" when none did.
  const std::string& failed() const { return failed_; }

  Result<ReplacedFile> InspectReplaced(FileHandle handle) const override {
    return Step("InspectReplaced", [&] { return real_.InspectReplaced(handle); });
  }
  std::string ResolveLinks(const std::string& path) const override {
    // Failing, it names the path itself.
    return Fails("ResolveLinks") ? path : real_.ResolveLinks(path);
  }
  Result<std::string> ResolveLinksForCreate(const std::string& path) const override {
    return Step("ResolveLinksForCreate", [&] { return real_.ResolveLinksForCreate(path); });
  }
  bool IsRefusal(ErrorCode error) const override { return real_.IsRefusal(error); }
  Result<FileHandle> OpenFolder(const std::string& folder) const override {
    return Step("OpenFolder", [&] { return real_.OpenFolder(folder); });
  }
  Status FlushFolder(FileHandle folder) const override {
    return Step("FlushFolder", [&] { return real_.FlushFolder(folder); });
  }
  Result<FileHandle> CreateExclusive(const std::string& path, const ReplacedFile* replaced) const override {
    if (refuse_new_files_) return Status(kErrorAccessDenied);
    return Step("CreateExclusive", [&] { return real_.CreateExclusive(path, replaced); });
  }
  Status KeepOwner(FileHandle file, const ReplacedFile& replaced) const override {
    return Step("KeepOwner", [&] { return real_.KeepOwner(file, replaced); });
  }
  Result<std::size_t> ReadAt(FileHandle file, void* data, std::size_t count,
                             std::uint64_t offset) const override {
    return Step("ReadAt", [&] { return real_.ReadAt(file, data, count, offset); });
  }
  Status WriteAt(FileHandle file, const void* data, std::size_t count, std::uint64_t offset) const override {
    return Step("WriteAt", [&] { return real_.WriteAt(file, data, count, offset); });
  }
  Result<bool> Reserve(FileHandle file, std::uint64_t length) const override {
    return Step("Reserve", [&]() -> Result<bool> {
      if (no_reserve_) return false;
      return real_.Reserve(file, length);
    });
  }
  Status SetLength(FileHandle file, std::uint64_t length) const override {
    return Step("SetLength", [&] { return real_.SetLength(file, length); });
  }
  Status Flush(FileHandle file) const override {
    return Step("Flush", [&] { return real_.Flush(file); });
  }
  // A handle is gone whatever closing it would report: not a step to fail.
  void Close(FileHandle file) const override { real_.Close(file); }
  void Remove(const std::string& path) const override {
    if (!Fails("Remove")) real_.Remove(path);
  }
  Result<bool> RenameOver(FileHandle file, const std::string& from, const std::string& to) const override {
    return Step("RenameOver", [&] { return real_.RenameOver(file, from, to); });
  }
  Status PlaceNew(const std::string& from, const std::string& to) const override {
    return Step("PlaceNew", [&] { return real_.PlaceNew(from, to); });
  }

 private:
  bool Fails(const char* name) const {
    if (++steps_ != nth_) return false;
    failed_ = name;
    return true;
  }
  template <class Call>
  auto Step(const char* name, Call&& call) const -> decltype(call()) {
    if (Fails(name)) return Status(error_);
    return call();
  }

  const WriteHooks& real_ = SystemWriteHooks();
  int nth_;
  ErrorCode error_;
  bool refuse_new_files_;
  bool no_reserve_;
  mutable int steps_ = 0;
  mutable std::string failed_;
};

// Puts hooks in place for a scope.
class ScopedHooks {
 public:
  explicit ScopedHooks(const WriteHooks& hooks) : previous_(SetWriteHooksForTesting(&hooks)) {}
  ScopedHooks(const ScopedHooks&) = delete;
  ScopedHooks& operator=(const ScopedHooks&) = delete;
  ~ScopedHooks() { SetWriteHooksForTesting(previous_); }

 private:
  const WriteHooks* previous_;
};

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(testsupport::FsPath(folder)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One write path over the file "f" of a fresh folder: the old content (none:
// no file), the new one, and how the path runs.
struct WritePath {
  const char* name;
  std::string old_content;
  bool old_file;
  std::string new_content;
  bool refuse_new_files = false;  // the folder takes no new file
  bool read_only = false;         // the old file is read-only (once open)
  bool no_reserve = false;        // the file system reserves no room ahead
};

// Runs `path` once in the folder `run` of `dir` with the `nth` step
// failing; returns the steps it took.
int RunOnce(const WritePath& path, const TempDir& dir, const std::string& run, int nth, ErrorCode error,
            std::string& failed) {
  const std::string folder = dir.Path(run), file = dir.Path(run + "/f");
  std::string kept;
  FileHandle handle = kNoFile;
  if (path.old_file) {
    dir.WriteFile(run + "/f", path.old_content);
    std::filesystem::permissions(testsupport::FsPath(file), std::filesystem::perms(0640));
    auto opened = OpenShared(file, {Access::ReadWrite, Sharing::Exclusive});
    EXPECT_TRUE(opened.ok());
    handle = *opened;
    if (path.read_only) std::filesystem::permissions(testsupport::FsPath(file), std::filesystem::perms(0440));
    kept = testsupport::OwnerAndMode(file);
  }
  FaultyHooks hooks(nth, error, path.refuse_new_files, path.no_reserve);
  Status status;
  {
    const ScopedHooks scoped(hooks);
    if (path.old_file) {
      status = ReplaceFileContent(handle, file, path.new_content.data(), path.new_content.size());
    } else {
      auto created = CreateNewFile(file);
      status = created ? CommitNewFile(*created, path.new_content.data(), path.new_content.size())
                       : created.status();
    }
  }
  if (handle != kNoFile) (void)CloseFile(handle);
  failed = hooks.failed();

  const std::string now =
      std::filesystem::exists(testsupport::FsPath(file)) ? dir.ReadFile(run + "/f") : std::string("<none>");
  const bool afterCommit = failed == "FlushFolder";
  if (status.ok()) {
    EXPECT_EQ(now, path.new_content) << "succeeded, but the file does not hold the new content";
    EXPECT_FALSE(afterCommit) << "the folder was not flushed, yet the write succeeded";
  } else if (afterCommit) {
    EXPECT_EQ(now, path.new_content) << "the folder flush failed after the new file was in place";
  } else {
    EXPECT_EQ(now, path.old_file ? path.old_content : "<none>") << "a failure changed the file";
  }
  if (failed != "Remove") {
    EXPECT_EQ(Entries(folder), now == "<none>" ? std::vector<std::string>{} : std::vector<std::string>{"f"})
        << "a file was left behind";
  }
  if (path.old_file) {
    EXPECT_EQ(testsupport::OwnerAndMode(file), kept) << "owner, permissions or attributes changed";
    std::filesystem::permissions(testsupport::FsPath(file), std::filesystem::perms(0640));
  }
  return hooks.steps();
}

TEST(WritePolicy, EveryStepFailingLeavesTheOldOrTheNewContent) {
  const std::string shortText = "old content\n", longText(70000, 'n');
  const WritePath paths[] = {
      {"replace, longer", shortText, true, longText},
      {"replace, shorter", longText, true, shortText},
      {"replace, to empty", shortText, true, ""},
      {"replace a read-only file", shortText, true, longText, false, true},
      {"in place, longer", shortText, true, longText, true},
      {"in place, longer, no room reserved ahead", shortText, true, longText, true, false, true},
      {"in place, shorter", longText, true, shortText, true},
      {"new file", "", false, longText},
      {"new empty file", "", false, ""},
  };
  const ErrorCode errors[] = {kErrorIo, kErrorNoSpace, kErrorAccessDenied};
  TempDir dir;
  int runs = 0, faults = 0;
  for (const WritePath& path : paths) {
    std::map<std::string, int> failedSteps;
    for (ErrorCode error : errors) {
      for (int nth = 1;; ++nth) {
        const std::string run = "run" + std::to_string(runs++);
        dir.MakeDir(run);
        std::string failed;
        int steps = 0;
        {
          SCOPED_TRACE(std::string(path.name) + ": step " + std::to_string(nth) + " fails with error " +
                       std::to_string(error));
          steps = RunOnce(path, dir, run, nth, error, failed);
        }
        if (::testing::Test::HasFailure()) return;
        if (failed.empty()) {
          ASSERT_LT(steps, nth);
          break;
        }
        ++faults;
        ++failedSteps[failed];
      }
    }
    std::string steps;
    for (const auto& [step, count] : failedSteps) steps += " " + step + " x" + std::to_string(count);
    std::printf("[ sweep    ] %s:%s\n", path.name, steps.c_str());
  }
  std::printf("[ sweep    ] %zu write paths, %d runs, %d injected faults\n", std::size(paths), runs, faults);
}

}  // namespace
