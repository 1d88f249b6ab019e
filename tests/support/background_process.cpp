/*
 * Forks a child for a test body and reaps it once. Wait keeps the status and clears `pid_`, so
 * later Wait and Kill calls only return that status.
 */
#include "tests/support/background_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace testsupport {

BackgroundProcess::BackgroundProcess(const std::function<int()>& body) {
  // Flushing first keeps buffered stdio output from being written by both processes.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    _exit(code);
  }
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) Kill();
}

int BackgroundProcess::Wait() {
  if (pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
  }
  return status_;
}

void BackgroundProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  Wait();
}

}  // namespace testsupport
