// Helpers shared by the tests of every family.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// Pins TZ for a scope (and calls tzset on entry and exit).
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz);
  ~ScopedTZ();

 private:
  ScopedEnv env_;
};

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

}  // namespace testsupport

// Lets gtest print CString values.
void PrintTo(const CString& text, std::ostream* os);
