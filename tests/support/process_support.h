// Child processes that run beside the test, for rules between processes.
#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// A child process running `body`; its exit status is body's result (98 when
// it throws). The destructor kills and reaps a child still running.
//
// Linux forks. Windows starts the test program again with only the current
// test, which runs up to its n-th ChildProcess and there runs `body` and
// exits (the earlier ones stand for children that ended with 0), so a body
// may use what the test made before it deterministically: its temporary
// directories (the parent's, see TempDir) and the files written into them.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits for the child; its exit status, or 128 + signal.
  int Wait();
  // Ends the child at once (SIGKILL) and reaps it.
  void Kill();

 private:
  std::intptr_t child_ = -1;  // process id (Linux) or handle (Windows)
};

// In the calling process: writes that would make a file larger than `bytes`
// fail with EFBIG (the signal that would end the process is ignored). Linux
// only; elsewhere it returns false and changes nothing.
bool LimitFileSize(std::uint64_t bytes);

}  // namespace testsupport
