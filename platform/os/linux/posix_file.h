// Linux backend: what its files share about open files and their status.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "libplatform/framework.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/file_info.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os::linux_backend {

// A FileHandle is a descriptor number.
inline int Fd(FileHandle handle) { return static_cast<int>(static_cast<std::intptr_t>(handle)); }
inline FileHandle HandleOf(int fd) { return static_cast<FileHandle>(fd); }

// A Unix time in the library's ticks since 1601, clamped to 0 ... kMaxTimeStamp.
inline std::uint64_t TicksOf(const struct timespec& time) {
  constexpr auto kMaxSeconds = static_cast<std::int64_t>(kMaxTimeStamp / kTicksPerSecond);
  if (time.tv_sec < -kUnixEpochSeconds) return 0;
  const std::int64_t since1601 = static_cast<std::int64_t>(time.tv_sec) + kUnixEpochSeconds;
  if (since1601 > kMaxSeconds) return kMaxTimeStamp;
  const std::uint64_t ticks = static_cast<std::uint64_t>(since1601) * kTicksPerSecond +
                              static_cast<std::uint64_t>(time.tv_nsec / kNanosecondsPerTick);
  return ticks > kMaxTimeStamp ? kMaxTimeStamp : ticks;
}

// The layer's status record of what stat reported.
inline FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.is_directory = S_ISDIR(st.st_mode);
  status.is_regular = S_ISREG(st.st_mode);
  status.is_link = S_ISLNK(st.st_mode);
  status.owner_writable = (st.st_mode & S_IWUSR) != 0;
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  status.write_ticks = TicksOf(st.st_mtim);
  status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  status.linked = st.st_nlink > 0;
  return status;
}

// True when two stat records describe one file.
inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes that take nothing in a row before a write counts as failed.
inline constexpr int kMaxIdleWrites = 8;

// Writes all `count` bytes at `offset`, whatever the file position.
inline Status WriteAllAt(int fd, const void* data, std::size_t count, std::uint64_t offset) {
  const auto* in = static_cast<const char*>(data);
  int idle = 0;
  while (count > 0) {
    const ssize_t n = RetryOnInterrupt([&] { return ::pwrite(fd, in, count, static_cast<off_t>(offset)); });
    if (n < 0) return Status(errno);
    if (n == 0) {
      if (++idle == kMaxIdleWrites) return Status(EIO);
      continue;
    }
    idle = 0;
    in += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return Status();
}

// Reads exactly `count` bytes at `offset`; a file that ends first fails
// with EIO.
inline Status ReadAllAt(int fd, void* data, std::size_t count, std::uint64_t offset) {
  auto* out = static_cast<char*>(data);
  while (count > 0) {
    const ssize_t n = RetryOnInterrupt([&] { return ::pread(fd, out, count, static_cast<off_t>(offset)); });
    if (n < 0) return Status(errno);
    if (n == 0) return Status(EIO);
    out += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return Status();
}

}  // namespace zorvplatform::os::linux_backend
