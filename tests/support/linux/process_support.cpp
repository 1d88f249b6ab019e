/*
 * Runs a test body in a forked child and tracks it by the process id kept in child_. The
 * constructor forks, Wait reaps the child and maps its status, Kill sends SIGKILL and then reaps,
 * and Running checks without reaping. A failed start is remembered in start_error_ and reported
 * once by Wait. LimitFileSize caps file growth for the calling process.
 */
#include "tests/support/process_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace testsupport {

ChildProcess::ChildProcess(const std::function<int()>& body) {
  // Flushes every stdio stream first, so buffered output is not written twice, once by each
  // process after the fork.
  std::fflush(nullptr);
  child_ = fork();
  if (child_ == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    // _exit skips atexit handlers and stdio flushing inherited from the parent, so the child does
    // not run the parent's teardown.
    _exit(code);
  }
  // A failed fork leaves child_ negative; Wait then reports the saved errno as a test failure
  // once.
  if (child_ < 0) start_error_ = static_cast<std::uint32_t>(errno);
}

ChildProcess::~ChildProcess() { Kill(); }

int ChildProcess::Wait() {
  if (child_ <= 0) {
    if (start_error_ != 0) {
      ADD_FAILURE() << "the child process did not start: " << std::strerror(static_cast<int>(start_error_));
      start_error_ = 0;
    }
    return -1;
  }
  int status = 0;
  // Retries when a signal interrupts the wait.
  while (waitpid(static_cast<pid_t>(child_), &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  // A child ended by a signal gives 128 plus the signal number, so one killed by Kill's SIGKILL
  // (9) reads as 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ChildProcess::Kill() {
  if (child_ <= 0) return;
  kill(static_cast<pid_t>(child_), SIGKILL);
  Wait();
}

bool ChildProcess::Running() const {
  if (child_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT: the child stays to be reaped by Wait.
  if (waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  // With WNOHANG, si_pid stays zero while the child still runs; a nonzero pid means it has ended.
  return info.si_pid == 0;
}

bool LimitFileSize(std::uint64_t bytes) {
  // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of ending the process; soft
  // and hard limits are both set, so an unprivileged process cannot raise the limit again.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace testsupport
