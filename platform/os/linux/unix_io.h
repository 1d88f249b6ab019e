// Linux backend helpers shared by its files: retrying calls that a signal
// interrupted, and a descriptor that closes itself.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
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

// Reads the start of the regular file `path` (symbolic links followed) into
// `bytes`: all of it, or with `cut` its first `maxBytes` bytes. The open
// does not block (a FIFO is refused, not waited on). Returns 0, or an errno
// value with `bytes` empty: EINVAL for what is not a regular file, EFBIG
// for a file longer than `maxBytes` without `cut`.
inline int ReadFileStart(const char* path, std::size_t maxBytes, bool cut, std::string& bytes) {
  bytes.clear();
  ScopedFd fd(RetryOnInterrupt([&] { return ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
  if (!fd) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > maxBytes && !cut) return EFBIG;
  // The size may change under us: read up to one byte past the limit.
  const std::size_t limit = cut ? maxBytes : maxBytes + 1;
  bytes.resize(size < limit ? size + 1 : limit);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        RetryOnInterrupt([&] { return ::read(fd.get(), bytes.data() + done, bytes.size() - done); });
    if (n < 0) {
      const int error = errno;
      bytes.clear();
      return error;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done == bytes.size() && done < limit)
      bytes.resize(bytes.size() * 2 < limit ? bytes.size() * 2 : limit);
  }
  if (done > maxBytes && !cut) {
    bytes.clear();
    return EFBIG;
  }
  bytes.resize(done);
  return 0;
}

}  // namespace zorvplatform::os::linux_backend
