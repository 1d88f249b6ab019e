// File commands: fs walk, fs lock.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"

extern char** environ;

namespace platformctl {
namespace {

using zorvplatform::CFileLock;
using zorvplatform::CFileSearch;

int Walk(const Args& args) {
  Args positional;
  bool recursive = false;
  char end = '\n';
  for (const auto& a : args) {
    if (a == "-r")
      recursive = true;
    else if (a == "-0")
      end = '\0';
    else if (!a.empty() && a[0] == '-')
      return UsageError("fs walk", "unknown option " + a);
    else
      positional.push_back(a);
  }
  if (positional.empty()) return UsageError("fs walk", "expects DIR");
  if (positional.size() > 2)
    return UsageError("fs walk",
                      "expects DIR and at most one PATTERN; quote a pattern (\"*.txt\") so that the shell "
                      "does not expand it");
  if (positional.size() == 2 && positional[1].empty())
    return UsageError("fs walk", "PATTERN must not be empty");
  if (!zorvplatform::DirectoryExists(Wide(positional[0]))) {
    std::fprintf(stderr, "platformctl fs walk: %s is not a directory\n", positional[0].c_str());
    return kFailure;
  }
  // Files as "file PATH", directories (after their contents) as "dir PATH".
  struct Printer : CFileSearch::IFsCallback {
    explicit Printer(char end) : end(end) {}
    bool OnFile(const WCHAR* path) override { return Print("file ", path); }
    bool OnDirectory(const WCHAR* path) override { return Print("dir ", path); }
    bool Print(const char* kind, const WCHAR* path) const {
      std::fputs(kind, stdout);
      std::string name = Utf8(path);
      std::fwrite(name.data(), 1, name.size(), stdout);
      std::fputc(end, stdout);
      return false;
    }
    char end;
  } printer(end);
  CFileSearch().FindFile(Wide(positional[0]), Wide(positional.size() == 2 ? positional[1] : "*"), &printer,
                         recursive);
  return kOk;
}

// Runs argv (looked up on PATH, no shell) and gives its exit code, 128 + the
// signal that ended it, or 127 when it could not be started.
int RunCommand(const Args& argv) {
  std::vector<char*> list;
  for (const auto& a : argv) list.push_back(const_cast<char*>(a.c_str()));
  list.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ);
  if (rc != 0) {
    std::fprintf(stderr, "platformctl fs lock: cannot run %s: %s\n", list[0], std::strerror(rc));
    return 127;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return kFailure;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Lock(const Args& args) {
  std::size_t dashes = 0;
  while (dashes < args.size() && args[dashes] != "--") ++dashes;
  if (dashes == args.size() || dashes + 1 == args.size())
    return UsageError("fs lock", "expects -- and a COMMAND");
  Args before(args.begin(), args.begin() + static_cast<long>(dashes));
  Args command(args.begin() + static_cast<long>(dashes) + 1, args.end());
  bool wait = false;
  Args positional;
  for (const auto& a : before) {
    if (a == "--wait")
      wait = true;
    else if (!a.empty() && a[0] == '-')
      return UsageError("fs lock", "unknown option " + a);
    else
      positional.push_back(a);
  }
  if (positional.size() != 1) return UsageError("fs lock", "expects one PATH");
  try {
    CFileLock lock(Wide(positional[0]), wait);
    return RunCommand(command);
  } catch (const CFileLock::failure& f) {
    std::fprintf(stderr, "platformctl fs lock: %s.lck %s\n", positional[0].c_str(),
                 f.code == 1 ? "is held by someone else" : "could not be locked");
    return kFailure;
  }
}

const Registration kWalk({"fs walk", "DIR [PATTERN] [-r] [-0]",
                          "list the files matching PATTERN (default: every name) in DIR (-r: the whole tree, "
                          "directories after their contents; -0: end each record with NUL)",
                          Walk});
const Registration kLock(
    {"fs lock", "PATH [--wait] -- COMMAND...",
     "run COMMAND (no shell) holding PATH.lck; exits with the command's code, 1 when locked", Lock});

}  // namespace
}  // namespace platformctl
