// Linux backend: what its files share about open files and their status.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "libplatform/framework.h"
#include "platform/os/file_info.h"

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

}  // namespace zorvplatform::os::linux_backend
