// Child processes that run beside the test, for rules between processes.
#pragma once

#include <chrono>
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
// There a child whose run of the test ends without reaching its object exits
// with 97, so that a test that takes another path the second time cannot
// pass. A child that cannot be started fails the test with the system's
// error, and Wait() gives -1.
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
  // Whether the child was started and has not ended (it is not reaped).
  bool Running() const;

 private:
  std::intptr_t child_ = -1;       // process id (Linux) or handle (Windows)
  std::uint32_t start_error_ = 0;  // errno or GetLastError() of a failed start
};

// Polls `condition` until it holds; false when `child` ends (or never ran)
// without it holding, or after `timeout`. Use it for what a child signals:
// on Windows a child starts the test program again, which under Wine takes
// seconds, more while other tests run, so the deadline is generous and the
// wait ends as soon as the child has.
bool WaitForChild(const ChildProcess& child, const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = std::chrono::seconds(90));

// In the calling process: writes that would make a file larger than `bytes`
// fail with EFBIG (the signal that would end the process is ignored). Linux
// only; elsewhere it returns false and changes nothing.
bool LimitFileSize(std::uint64_t bytes);

}  // namespace testsupport
