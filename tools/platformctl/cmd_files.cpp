// File commands: fs walk, fs lock.
#include <cstdio>

#include "command.h"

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
     "run COMMAND (no shell) holding PATH.lck; exits with the command's code, 1 when locked", Lock,
     "  --wait  wait for another holder (about two seconds) instead of failing at once\n"
     "  COMMAND...  the program and its arguments, run as given (looked up on PATH)\n"
     "\n"
     "Exit codes: the command's own, 128 + the signal that ended it, 127 when it could not be\n"
     "started, 1 when the lock is held by someone else or cannot be taken."});

}  // namespace
}  // namespace platformctl
