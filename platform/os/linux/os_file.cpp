// Linux: files with emulated share modes, and the descriptors of text files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/os/os.h"
#include "platform/os/os_fs.h"

namespace zorvplatform::os {

namespace {

// Opens `path` (close-on-exec) with `flags`, refusing a directory with
// EISDIR. The descriptor, or -1 with `error` set.
int OpenNotDirectory(const std::string& path, int flags, int& error) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    error = EISDIR;
    return -1;
  }
  error = 0;
  return fd;
}

// Truncates the file of `fd`. A descriptor opened for reading only cannot,
// so a writable one is opened on the same file for it.
int TruncateToZero(int fd, Access access) {
  if (access != Access::Read) return ftruncate(fd, 0) == 0 ? 0 : errno;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size == 0) return 0;
  int error = 0;
  const int writable = OpenNotDirectory("/proc/self/fd/" + std::to_string(fd), O_WRONLY, error);
  if (writable < 0) return error;
  if (ftruncate(writable, 0) != 0) error = errno;
  close(writable);
  return error;
}

}  // namespace

int OpenShared(const std::string& path, const OpenRequest& request, int& error) {
  int flags = 0;
  switch (request.access) {
    case Access::Read:
      flags |= O_RDONLY;
      break;
    case Access::Write:
      flags |= O_WRONLY;
      break;
    case Access::ReadWrite:
      flags |= O_RDWR;
      break;
  }
  if (request.create) flags |= O_CREAT;
  int fd = OpenNotDirectory(path, flags, error);
  if (fd < 0) return -1;
  int lock = 0;
  if (request.sharing == Sharing::Exclusive || request.access != Access::Read)
    lock = LOCK_EX;
  else if (request.sharing == Sharing::DenyWrite)
    lock = LOCK_SH;
  // Truncating writes: it needs the exclusive lock whatever the access.
  const int taken = request.truncate ? LOCK_EX : lock;
  if (taken != 0) {
    int rc;
    do {
      rc = flock(fd, taken | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      error = errno;
      close(fd);
      return -1;
    }
  }
  // Truncate only now that no other user of the library holds the file.
  if (request.truncate) {
    error = TruncateToZero(fd, request.access);
    if (error != 0) {
      close(fd);
      return -1;
    }
    // A reader that lets others do anything gives the lock back. One that
    // denies writing keeps it exclusive: converting a lock is not atomic.
    if (lock == 0) flock(fd, LOCK_UN);
  }
  error = 0;
  return fd;
}

int ReadFull(int fd, void* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(fd, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int WriteFull(int fd, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t n = write(fd, in, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    in += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

int Seek(int fd, std::int64_t offset, int from, std::uint64_t& position) {
  int whence = from == 0 ? SEEK_SET : from == 1 ? SEEK_CUR : from == 2 ? SEEK_END : -1;
  if (whence < 0) return EINVAL;
  off_t result = lseek(fd, offset, whence);
  if (result < 0) return errno;
  position = static_cast<std::uint64_t>(result);
  return 0;
}

int FileLength(int fd, std::uint64_t& length) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  length = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int SetFileLength(int fd, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX)) return EFBIG;
  return ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int SyncFile(int fd) { return fsync(fd) == 0 ? 0 : errno; }

int CloseFile(int fd) {
  // The descriptor is gone after close whatever it reports; EINTR is not retried.
  return close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int RemoveFile(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

int RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int OpenTextDescriptor(const std::string& path, TextOpen mode, int& error) {
  switch (mode) {
    case TextOpen::Read:
      return OpenNotDirectory(path, O_RDONLY, error);
    case TextOpen::Write:
      return OpenNotDirectory(path, O_WRONLY | O_CREAT | O_TRUNC, error);
    case TextOpen::Append:
      return OpenNotDirectory(path, O_RDWR | O_CREAT | O_APPEND, error);
  }
  error = EINVAL;
  return -1;
}

long ReadSome(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

}  // namespace zorvplatform::os
