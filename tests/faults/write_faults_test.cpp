// The write paths under failing system calls. Each sweep runs one write path
// again and again, failing its first call, then its second, and so on (with
// EIO, ENOSPC, EDQUOT and EACCES) until a run makes fewer calls than the one
// to fail, and checks after every run:
// - the file holds exactly the old or the new content, and the outcome
//   reported says which (a failure means the old one, except a failed flush
//   of the folder after the new file took the old one's place, which must
//   be reported too);
// - no other file was left in the folder (unless removing it was the call
//   that failed);
// - the file kept its owner and permissions;
// - nothing was thrown that the interface does not allow.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "libplatform/files.h"
#include "libplatform/growable_buffer.h"
#include "libplatform/ini.h"
#include "libplatform/time.h"
#include "tests/faults/syscall_faults.h"
#include "tests/support/process_support.h"
#include "tests/support/test_support.h"

namespace faults = testsupport::faults;
namespace stdfs = std::filesystem;
using testsupport::TempDir;
using testsupport::W;

namespace {

constexpr int kErrors[] = {EIO, ENOSPC, EDQUOT, EACCES};
constexpr uid_t kNobody = 65534;

// One write path: `setup` makes its files in a fresh folder (unarmed),
// `act` runs it (armed) and names its outcome, `check` judges the result.
struct WritePath {
  std::function<void(const std::string& folder)> setup;
  std::function<std::string(const std::string& folder)> act;
  std::function<void(const std::string& folder, const std::string& outcome, const faults::Report& report)>
      check;
  // Called around `act`, outside the count (privileges, for instance).
  std::function<void()> before, after;
};

// Runs the sweep and prints its counts: runs, and how many ended in each
// outcome (with PLATFORM_SWEEP_DETAIL set, also each run: the call failed and
// the outcome).
void Sweep(const std::string& name, const WritePath& path) {
  TempDir dir;
  stdfs::permissions(dir.path(), stdfs::perms(0755));
  std::map<std::string, int> outcomes;
  int runs = 0, longest = 0;
  for (int error : kErrors) {
    for (int nth = 1; nth < 1000; ++nth) {
      const std::string folder = dir.Path("run" + std::to_string(runs++));
      stdfs::create_directory(folder);
      path.setup(folder);
      if (path.before) path.before();
      faults::Arm(nth, error);
      std::string outcome;
      try {
        outcome = path.act(folder);
      } catch (...) {
        outcome = "an exception the interface does not allow";
      }
      const faults::Report report = faults::Disarm();
      if (path.after) path.after();
      {
        SCOPED_TRACE(name + ": call " + std::to_string(nth) + " (" + report.call + ") fails with " +
                     std::strerror(error) + ", outcome: " + outcome);
        EXPECT_NE(outcome, "an exception the interface does not allow");
        path.check(folder, outcome, report);
      }
      ++outcomes[report.fired ? outcome : outcome + " (no call failed)"];
      if (std::getenv("PLATFORM_SWEEP_DETAIL"))
        std::printf("%s: %s #%d %s -> %s\n", name.c_str(), std::strerror(error), nth, report.call.c_str(),
                    outcome.c_str());
      stdfs::permissions(folder, stdfs::perms(0755));
      if (::testing::Test::HasFailure()) return;
      if (!report.fired) {
        longest = std::max(longest, report.calls);
        break;
      }
    }
  }
  std::string counts;
  for (const auto& [outcome, count] : outcomes) counts += "\n    " + std::to_string(count) + " " + outcome;
  std::printf("[ sweep    ] %s: %d runs (up to %d calls, %zu errors):%s\n", name.c_str(), runs, longest,
              std::size(kErrors), counts.c_str());
}

// Entries of a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : stdfs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes of a file, or "<none>" when there is none.
std::string ReadBytes(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<none>";
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};
Owner OwnerOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// A failure that happened after the new content took the old one's place:
// the folder could not be flushed.
bool AfterCommit(const faults::Report& report) {
  return report.fired && report.call == "fsync" && report.on_directory;
}

// The outcome of a call that may return false or throw CException.
std::string IniOutcome(const std::function<bool()>& call) {
  try {
    return call() ? "saved" : "false";
  } catch (const zorvplatform::CException& e) {
    return "CException " + std::to_string(e.GetErrorCode());
  }
}

CIniFile Model(int sections, const WCHAR* value) {
  CIniFile ini;
  for (int s = 0; s < sections; ++s)
    for (int k = 0; k < 12; ++k) {
      CString section, key;
      section.Format(_T("Section%d"), s);
      key.Format(_T("key%d"), k);
      ini.WriteValue(section, key, value);
    }
  return ini;
}

// The bytes Save(path) writes for `ini`.
std::string FileBytes(const CIniFile& ini) {
  TempDir dir;
  EXPECT_TRUE(ini.Save(dir.WPath("f.ini")));
  return dir.ReadFile("f.ini");
}

// Save(path) over `oldBytes` (none: no file) with `model`. `owner` (when
// given) becomes the old file's owner and permissions; `fallback` makes the
// folder refuse new files to the saver.
WritePath IniSave(const std::optional<std::string>& oldBytes, const CIniFile& model,
                  std::optional<Owner> owner = std::nullopt, bool fallback = false) {
  const std::string newBytes = FileBytes(model);
  WritePath p;
  p.setup = [=](const std::string& folder) {
    if (oldBytes) {
      WriteBytes(folder + "/f.ini", *oldBytes);
      if (owner) {
        ASSERT_EQ(::chown((folder + "/f.ini").c_str(), owner->uid, owner->gid), 0);
        ASSERT_EQ(::chmod((folder + "/f.ini").c_str(), owner->mode), 0);
      }
    }
    if (fallback) stdfs::permissions(folder, stdfs::perms(0555));
  };
  if (fallback && ::geteuid() == 0) {
    // Folder permissions do not bind root: check them as nobody.
    p.before = [] {
      ::setfsgid(kNobody);
      ::setfsuid(kNobody);
    };
    p.after = [] {
      ::setfsuid(0);
      ::setfsgid(0);
    };
  }
  p.act = [=](const std::string& folder) {
    return IniOutcome([&] { return model.Save(W(folder + "/f.ini")); });
  };
  p.check = [=](const std::string& folder, const std::string& outcome, const faults::Report& report) {
    const std::string now = ReadBytes(folder + "/f.ini");
    const std::string old = oldBytes ? *oldBytes : "<none>";
    if (outcome == "saved") {
      EXPECT_EQ(now == newBytes, true) << "saved, but the file does not hold the new content";
      EXPECT_FALSE(AfterCommit(report)) << "the folder was not flushed, yet the save succeeded";
    } else if (outcome == "CException -3" && AfterCommit(report)) {
      EXPECT_EQ(now == newBytes, true) << "the folder flush failed after the new file was in place";
    } else {
      EXPECT_TRUE(outcome == "false" || outcome == "CException -3") << outcome;
      EXPECT_EQ(now == old, true) << "a failure changed the file";
    }
    if (oldBytes) {
      EXPECT_EQ(Entries(folder), std::vector<std::string>{"f.ini"});
      if (owner) {
        EXPECT_EQ(OwnerOf(folder + "/f.ini") == *owner, true) << "owner or permissions changed";
      }
    } else {
      EXPECT_EQ(Entries(folder),
                now == "<none>" ? std::vector<std::string>{} : std::vector<std::string>{"f.ini"});
    }
  };
  return p;
}

TEST(WriteFaults, IniSaveNewFile) {
  Sweep("CIniFile::Save, new file", IniSave(std::nullopt, Model(8, _T("new"))));
}

TEST(WriteFaults, IniSaveReplace) {
  Sweep("CIniFile::Save, replace",
        IniSave(FileBytes(Model(2, _T("old"))), Model(8, _T("new")), Owner{::geteuid(), ::getegid(), 0640}));
}

TEST(WriteFaults, IniSaveUnchanged) {
  // A model read from the file, so that it holds just what the file holds.
  const std::string bytes = FileBytes(Model(4, _T("same")));
  TempDir dir;
  dir.WriteFile("f.ini", bytes);
  CIniFile model;
  ASSERT_TRUE(model.Load(dir.WPath("f.ini")));
  Sweep("CIniFile::Save, unchanged", IniSave(bytes, model));
}

TEST(WriteFaults, IniSaveInPlaceWhenTheFolderRefusesNewFiles) {
  // Longer and shorter than the old content: room is reserved first, or the
  // file cut after the write.
  Sweep("CIniFile::Save, read-only folder, longer",
        IniSave(FileBytes(Model(3, _T("old"))), Model(8, _T("new")), Owner{::geteuid(), ::getegid(), 0666},
                true));
  Sweep("CIniFile::Save, read-only folder, shorter",
        IniSave(FileBytes(Model(8, _T("old"))), Model(3, _T("new")), Owner{::geteuid(), ::getegid(), 0666},
                true));
}

TEST(WriteFaults, IniSaveAnotherOwnersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the right to change owners";
  Sweep("CIniFile::Save, another owner's file",
        IniSave(FileBytes(Model(2, _T("old"))), Model(8, _T("new")), Owner{kNobody, kNobody, 0640}));
}

TEST(WriteFaults, IniLoad) {
  const std::string bytes = FileBytes(Model(4, _T("file")));
  WritePath p;
  p.setup = [=](const std::string& folder) { WriteBytes(folder + "/f.ini", bytes); };
  p.act = [](const std::string& folder) {
    CIniFile ini = Model(1, _T("before"));
    std::string outcome = IniOutcome([&] { return ini.Load(W(folder + "/f.ini")); });
    CIniFile expected = Model(outcome == "saved" ? 4 : 1, outcome == "saved" ? _T("file") : _T("before"));
    CString a, b;
    ini.ToText(a);
    expected.ToText(b);
    return (outcome == "saved" ? "loaded" : outcome) + (a == b ? "" : ", with a wrong model");
  };
  p.check = [=](const std::string& folder, const std::string& outcome, const faults::Report&) {
    EXPECT_TRUE(outcome == "loaded" || outcome == "false") << outcome;
    EXPECT_EQ(ReadBytes(folder + "/f.ini") == bytes, true);
  };
  Sweep("CIniFile::Load", p);
}

// A text file written through a stream: "open failed" must leave the file as
// it was, "written" must mean the whole text is there; any other failure is
// reported.
WritePath TextFile(bool append, const std::optional<std::string>& oldBytes) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string text = append ? "three\n" : "one\ntwo\n";
  const std::string onDisk = append ? "three\r\n" : "one\r\ntwo\r\n";
  const std::string expected = (append && oldBytes ? *oldBytes : mark) + onDisk;
  WritePath p;
  p.setup = [=](const std::string& folder) {
    if (oldBytes) WriteBytes(folder + "/t.txt", *oldBytes);
  };
  p.act = [=](const std::string& folder) -> std::string {
    const CString path = W(folder + "/t.txt");
    FILE* f =
        append ? zorvplatform::OpenTextFileForAppend(path, 0) : zorvplatform::CreateTextFileForWrite(path, 0);
    if (f == nullptr) return "open failed";
    const bool put = std::fputs(text.c_str(), f) >= 0;
    const bool closed = zorvplatform::CloseTextFile(f);
    return put && closed ? "written" : "failure reported";
  };
  p.check = [=](const std::string& folder, const std::string& outcome, const faults::Report&) {
    const std::string now = ReadBytes(folder + "/t.txt");
    if (outcome == "open failed") {
      EXPECT_EQ(now, oldBytes ? *oldBytes : "<none>");
    }
    if (outcome == "written") {
      EXPECT_EQ(now, expected);
    }
    if (outcome != "open failed" || oldBytes) {
      EXPECT_EQ(Entries(folder), std::vector<std::string>{"t.txt"});
    }
  };
  return p;
}

TEST(WriteFaults, TextFiles) {
  const std::string old = "\xEF\xBB\xBFold line\r\n";
  Sweep("CreateTextFileForWrite, existing file", TextFile(false, old));
  Sweep("CreateTextFileForWrite, new file", TextFile(false, std::nullopt));
  Sweep("OpenTextFileForAppend, existing file", TextFile(true, old));
  Sweep("OpenTextFileForAppend, new file", TextFile(true, std::nullopt));
}

// A saved form written into a CFile: "saved" must mean the whole form is in
// the file; a failure must be raised as the interface says (CFileException*
// from the file, CException(-3) from CIniFile::Save), and a file that could
// not be opened is not left behind.
WritePath SavedForm(const std::function<void(CFile&)>& save, const std::string& expected) {
  WritePath p;
  p.setup = [](const std::string&) {};
  p.act = [=](const std::string& folder) -> std::string {
    CFile file;
    if (!file.Open(W(folder + "/f.bin"), CFile::modeCreate | CFile::modeReadWrite)) return "open failed";
    try {
      save(file);
      file.Close();
      return "saved";
    } catch (CFileException* e) {
      e->Delete();
      return "CFileException";
    } catch (const zorvplatform::CException& e) {
      return "CException " + std::to_string(e.GetErrorCode());
    }
  };
  p.check = [=](const std::string& folder, const std::string& outcome, const faults::Report&) {
    const std::string now = ReadBytes(folder + "/f.bin");
    if (outcome == "saved") {
      EXPECT_EQ(now == expected, true) << "saved, but the file does not hold the form";
    }
    if (outcome == "open failed") {
      EXPECT_EQ(now, "<none>");
    }
    EXPECT_TRUE(outcome == "saved" || outcome == "open failed" || outcome == "CFileException" ||
                outcome == "CException -3")
        << outcome;
  };
  return p;
}

TEST(WriteFaults, SavedFormsInACFile) {
  const zorvplatform::CTimeStamp stamp(_T("2024-05-06T07:08:09.5"));
  CGrowableBuffer buffer;
  buffer.Assign(reinterpret_cast<const unsigned char*>("some bytes"), 10);
  const CIniFile ini = Model(3, _T("v"));
  auto formOf = [](const std::function<void(CFile&)>& save) {
    TempDir dir;
    CFile file(dir.WPath("f.bin"), CFile::modeCreate | CFile::modeReadWrite);
    save(file);
    file.Close();
    return dir.ReadFile("f.bin");
  };
  const std::function<void(CFile&)> saves[] = {
      [&](CFile& f) { stamp.Save(&f); },
      [&](CFile& f) { buffer.Save(&f); },
      [&](CFile& f) { ini.Save(f); },
  };
  const char* names[] = {"CTimeStamp::Save", "CGrowableBuffer::Save", "CIniFile::Save(CFile&)"};
  for (int i = 0; i < 3; ++i) Sweep(names[i], SavedForm(saves[i], formOf(saves[i])));
}

TEST(WriteFaults, FileLock) {
  WritePath p;
  p.setup = [](const std::string&) {};
  p.act = [](const std::string& folder) -> std::string {
    std::optional<zorvplatform::CFileLock> lock;
    std::string outcome = "held";
    try {
      lock.emplace(W(folder + "/data.ini"), false);
    } catch (const zorvplatform::CFileLock::failure& f) {
      outcome = "failure " + std::to_string(f.code);
    }
    faults::SetPhase(1);  // releasing
    lock.reset();
    return outcome;
  };
  p.check = [](const std::string& folder, const std::string& outcome, const faults::Report& report) {
    EXPECT_TRUE(outcome == "held" || outcome == "failure 0") << outcome;
    // Only a release whose own clean-up failed may leave the lock file.
    const bool cleanupFailed =
        report.fired && report.phase == 1 && (report.call == "lstat" || report.call == "unlink");
    if (!cleanupFailed) {
      EXPECT_EQ(Entries(folder), std::vector<std::string>{});
    }
  };
  Sweep("CFileLock", p);
}

TEST(WriteFaults, AWriteThatKeepsTakingNothingFails) {
  // The write runs in a child process, so that a write loop that never ends
  // fails the test instead of hanging it.
  TempDir dir;
  testsupport::ChildProcess child([&] {
    CFile file(dir.WPath("f.bin"), CFile::modeCreate | CFile::modeReadWrite);
    faults::SetZeroWrites(true);
    int cause = -1;
    try {
      file.Write("abc", 3);
    } catch (CFileException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    faults::SetZeroWrites(false);
    dir.WriteFile("done", std::to_string(cause));
    return 0;
  });
  ASSERT_TRUE(testsupport::WaitFor([&] { return stdfs::exists(dir.Path("done")); }, std::chrono::seconds(10)))
      << "the write never gave up";
  EXPECT_EQ(dir.ReadFile("done"), std::to_string(CFileException::hardIO));
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
