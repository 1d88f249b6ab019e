// Linux backend helpers shared by its files: retrying calls that a signal
// interrupted, and a descriptor that closes itself.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zorvplatform::os::linux_backend {

// Calls `call` until it returns something other than `failed` or fails with
// an error other than EINTR; returns its last result (errno is set on failure).
template <class Call, class Value = decltype(std::declval<Call>()())>
Value RetryOnInterrupt(Call&& call, Value failed = Value(-1)) {
  Value result;
  do {
    result = call();
  } while (result == failed && errno == EINTR);
  return result;
}

// An owned file descriptor, closed on destruction (close is never retried:
// the descriptor is gone whatever close reports).
class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ScopedFd(ScopedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~ScopedFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  // Gives up ownership without closing.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held (if any) and holds `fd`.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and reports close's result: 0, or the errno value (EINTR
  // counts as success, the descriptor being gone then too).
  int Close() {
    if (fd_ < 0) return 0;
    int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

}  // namespace zorvplatform::os::linux_backend
