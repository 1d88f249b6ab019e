// Linux backend: what its files share about open files and their status.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "libplatform/framework.h"
#include "platform/os/error.h"
#include "platform/os/file_info.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os::linux_backend {

// A FileHandle is a descriptor number.
inline int Fd(FileHandle handle) { return static_cast<int>(static_cast<std::intptr_t>(handle)); }
inline FileHandle HandleOf(int fd) { return static_cast<FileHandle>(fd); }

// The layer's status record of what stat reported.
inline FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.is_directory = S_ISDIR(st.st_mode);
  status.is_regular = S_ISREG(st.st_mode);
  status.is_link = S_ISLNK(st.st_mode);
  status.owner_writable = (st.st_mode & S_IWUSR) != 0;
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  status.mtime_seconds = st.st_mtim.tv_sec;
  status.mtime_nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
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
