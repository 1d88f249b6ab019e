// A second process that runs beside the test, for cross-process rules.
#pragma once

#include <functional>

namespace testsupport {

// Forks a child that runs `body` and exits with its result (98 when it
// throws). The destructor kills a child that still runs and reaps it.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::function<int()>& body);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Waits for the child's end: its exit code, or 128 + the signal.
  int Wait();
  // Ends the child at once with SIGKILL and reaps it.
  void Kill();

 private:
  int pid_ = -1;
  int status_ = -1;
};

}  // namespace testsupport
