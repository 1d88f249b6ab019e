// Child processes that run beside the test, for rules between processes.
#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// A forked child running `body`; its exit status is body's result (98 when
// it throws). The destructor kills and reaps a child still running.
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
  int pid_ = -1;
};

// In the calling process: writes that would make a file larger than `bytes`
// fail with EFBIG (the signal that would end the process is ignored).
void LimitFileSize(std::uint64_t bytes);

}  // namespace testsupport
