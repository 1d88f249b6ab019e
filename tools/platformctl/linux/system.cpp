// platformctl's system calls: Linux.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"

// The process environment, passed to posix_spawnp so that the child inherits it.
extern char** environ;

namespace platformctl {

const bool kWindowsFileNames = false;

Args ProcessArguments(int argc, char** argv) { return Args(argv, argv + argc); }

bool IsRootedPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

int RunCommand(const Args& argv) {
  std::vector<char*> list;
  for (const auto& a : argv) list.push_back(const_cast<char*>(a.c_str()));
  list.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH and reports failure through its return value rather than errno,
  // hence strerror(rc).
  int rc = posix_spawnp(&pid, list[0], nullptr, nullptr, list.data(), environ);
  if (rc != 0) {
    std::fprintf(stderr, "platformctl fs lock: cannot run %s: %s\n", list[0], std::strerror(rc));
    return 127;
  }
  int status = 0;
  // A waitpid interrupted by a signal is retried. Any other error returns 1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return kFailure;
  // A child ended by a signal maps the way shells map it: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace platformctl
