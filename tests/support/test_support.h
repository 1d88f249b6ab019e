// Helpers shared by the tests of every family.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "libplatform/framework.h"

namespace testsupport {

// A private temporary directory, removed with everything in it. In a child
// process of ChildProcess on Windows (which has no fork) the directories are
// the parent's, in the order it made them, and the parent removes them.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name, as UTF-8 and as 16-bit text.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  CString WPath(const std::string& name) const;
  // Creates the directory `name` (its parent must exist); a failure fails the
  // test.
  void MakeDir(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::string path_;
  bool borrowed_ = false;
};

// A test path given as UTF-8 in the form std::filesystem takes: the bytes
// themselves on Linux, the name's 16-bit text on Windows (where a narrow
// path would be read in the ANSI code page).
std::filesystem::path FsPath(const std::string& utf8);

// Sets (or, with a null value, unsets) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_;
};

// Pins TZ for a scope (and calls tzset on entry and exit). The Linux build
// takes its system zone from TZ, so the zone is pinned; the Windows build takes
// it from the system, which a test cannot change: there pinned() holds only
// when the system zone already is the one asked for (UTC, as the Windows test
// run sets it).
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz);
  ~ScopedTZ();
  bool pinned() const { return pinned_; }

 private:
  ScopedEnv env_;
  bool pinned_ = true;
};

// Whether the tests run on the Windows build.
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Pins the locale the library reads (LC_ALL) for a scope; null unsets it, so
// that LC_TIME and LANG decide.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* locale) : env_("LC_ALL", locale) {}

 private:
  ScopedEnv env_;
};

// Whether anything is at `path`, a dangling symbolic link included (the link
// is not followed).
bool LinkExists(const std::string& path);

// Runs a command (argv[0] is looked up on PATH) and collects its exit code
// and standard output; standard input gets `input`.
struct ChildResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input = {});

// Runs `body` in a forked child process; returns its exit status (the value
// body returns). Use for rules that need a second process.
int RunInChildProcess(const std::function<int()>& body);

// Polls `condition` until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Bytes as hex, for failure messages: "41 42 c3 a9".
std::string Hex(const std::string& bytes);
std::string Hex16(zorvplatform::WStringView units);

// 16-bit text <-> UTF-8 for assertions.
std::string U8(const CString& text);
CString W(const std::string& utf8);

// SYSTEMTIME fields as given (out-of-range values too); the day of the week
// stays 0.
inline SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                 int milliseconds = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  st.wMilliseconds = static_cast<WORD>(milliseconds);
  return st;
}

}  // namespace testsupport

// Pins the system zone with TZ for the rest of the scope, or skips the test
// where that cannot be done (the Windows build, for any zone but the one the
// system has).
#define PIN_TZ_OR_SKIP(tz)                                                                        \
  ::testsupport::ScopedTZ pinned_tz_(tz);                                                         \
  if (!pinned_tz_.pinned())                                                                       \
  GTEST_SKIP() << "pins the system zone with TZ, which only the Linux build takes its zone from;" \
                  " the Windows build's zone is the system's"

// Skips a test on the Windows build, saying why: for tests that start a tool
// of the build machine (python3, bash, cat, ...), which a Windows program
// cannot start, or that check something only one build has. The Linux build
// runs them on the same sources.
#define SKIP_ON_WINDOWS(why)                            \
  do {                                                  \
    if (::testsupport::kWindows) GTEST_SKIP() << (why); \
  } while (0)

// Lets gtest print CString values.
void PrintTo(const CString& text, std::ostream* os);
