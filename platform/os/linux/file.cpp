// Linux: files with emulated share modes, reading and writing, names, and
// the descriptors of text files.
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/os/linux/posix_file.h"
#include "platform/os/linux/text_file.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os {

using linux_backend::Fd;
using linux_backend::HandleOf;
using linux_backend::RetryOnInterrupt;
using linux_backend::ScopedFd;

namespace {

Status LastError() { return Status(errno); }

// Opens `path` (close-on-exec) with `flags`, refusing a directory.
Result<ScopedFd> OpenNotDirectory(const std::string& path, int flags) {
  ScopedFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); }));
  if (!fd) return LastError();
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) return Status(EISDIR);
  return fd;
}

Status Flock(int fd, int operation) {
  return RetryOnInterrupt([&] { return ::flock(fd, operation); }) == 0 ? Status() : LastError();
}

// Opens `path` with `flags` after a first try that creates it: `created`
// tells which one opened it. A name that vanishes between the two is tried
// again.
Result<ScopedFd> OpenOrCreate(const std::string& path, int flags, bool& created) {
  for (int round = 0; round < 100; ++round) {
    auto made = OpenNotDirectory(path, flags | O_CREAT | O_EXCL);
    if (made || made.error() != EEXIST) {
      created = made.ok();
      return made;
    }
    auto opened = OpenNotDirectory(path, flags);
    if (opened || opened.error() != ENOENT) {
      created = false;
      return opened;
    }
  }
  return Status(ENOENT);
}

// Removes the file of `fd` that this process created at `path`, if the path
// still names it.
void RemoveCreated(const std::string& path, int fd) {
  struct stat open {
  }, named{};
  if (::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && linux_backend::SameFile(open, named))
    ::unlink(path.c_str());
}

// Empties the file of `fd`. A descriptor opened for reading only cannot, so
// a writable one is opened on the same file for it.
Status TruncateToZero(int fd, Access access) {
  if (access != Access::Read) return ::ftruncate(fd, 0) == 0 ? Status() : LastError();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size == 0) return Status();
  auto writable = OpenNotDirectory("/proc/self/fd/" + std::to_string(fd), O_WRONLY);
  if (!writable) return writable.status();
  return ::ftruncate(writable->get(), 0) == 0 ? Status() : LastError();
}

// ---- opening with share modes

// Takes the share lock of an open and empties the file where asked.
Status LockShared(int fd, const OpenRequest& request) {
  int lock = 0;
  if (request.sharing == Sharing::Exclusive || request.access != Access::Read)
    lock = LOCK_EX;
  else if (request.sharing == Sharing::DenyWrite)
    lock = LOCK_SH;
  // Truncating writes: it needs the exclusive lock whatever the access.
  const int taken = request.truncate ? LOCK_EX : lock;
  if (taken != 0) {
    if (Status locked = Flock(fd, taken | LOCK_NB); !locked) return locked;
  }
  // Truncate only now that no other user of the library holds the file.
  if (request.truncate) {
    if (Status cut = TruncateToZero(fd, request.access); !cut) return cut;
    // A reader that lets others do anything gives the lock back. One that
    // denies writing keeps it exclusive: converting a lock is not atomic.
    if (lock == 0) (void)Flock(fd, LOCK_UN);
  }
  return Status();
}

}  // namespace

Result<FileHandle> OpenShared(const std::string& path, const OpenRequest& request) {
  const int flags = request.access == Access::Read    ? O_RDONLY
                    : request.access == Access::Write ? O_WRONLY
                                                      : O_RDWR;
  bool created = false;
  auto fd = request.create ? OpenOrCreate(path, flags, created) : OpenNotDirectory(path, flags);
  if (!fd) return fd.status();
  if (Status locked = LockShared(fd->get(), request); !locked) {
    // A file this open made is not left behind, unless another opener
    // holds it already.
    if (created && locked.error() != EWOULDBLOCK) RemoveCreated(path, fd->get());
    return locked;
  }
  return HandleOf(fd->release());
}

bool IsOpenHandle(FileHandle handle) { return Fd(handle) >= 0; }

// ---- reading and writing

Result<std::size_t> ReadFull(FileHandle handle, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = RetryOnInterrupt([&] { return ::read(Fd(handle), out + done, count - done); });
    if (n < 0) return LastError();
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<std::size_t> ReadSome(FileHandle handle, void* buffer, std::size_t count) {
  ssize_t n = RetryOnInterrupt([&] { return ::read(Fd(handle), buffer, count); });
  if (n < 0) return LastError();
  return static_cast<std::size_t>(n);
}

Status WriteFull(FileHandle handle, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  int idle = 0;
  while (count > 0) {
    ssize_t n = RetryOnInterrupt([&] { return ::write(Fd(handle), in, count); });
    if (n < 0) return LastError();
    // A write that takes nothing makes no progress; a few in a row are a
    // failure rather than a reason to spin.
    if (n == 0) {
      if (++idle == linux_backend::kMaxIdleWrites) return Status(EIO);
      continue;
    }
    idle = 0;
    in += n;
    count -= static_cast<std::size_t>(n);
  }
  return Status();
}

Result<std::uint64_t> SeekFile(FileHandle handle, std::int64_t offset, SeekFrom from) {
  const int whence = from == SeekFrom::Begin ? SEEK_SET : from == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(Fd(handle), offset, whence);
  if (result < 0) return LastError();
  return static_cast<std::uint64_t>(result);
}

Result<std::uint64_t> FileLength(FileHandle handle) {
  auto status = HandleStatus(handle);
  if (!status) return status.status();
  return status->size;
}

Status SetFileLength(FileHandle handle, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX)) return Status(EFBIG);
  return ::ftruncate(Fd(handle), static_cast<off_t>(length)) == 0 ? Status() : LastError();
}

Status FlushFile(FileHandle handle) { return ::fsync(Fd(handle)) == 0 ? Status() : LastError(); }

Status CloseFile(FileHandle handle) {
  ScopedFd fd(Fd(handle));
  return Status(fd.Close());
}

// ---- names

Status RemoveFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status(EISDIR);
  return ::unlink(path.c_str()) == 0 ? Status() : LastError();
}

Status RemoveFileEvenIfReadOnly(const std::string& path) { return RemoveFile(path); }

Status RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? Status() : LastError();
}

Status MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Status();
  int error = errno;
  if (error != EINVAL && error != ENOSYS) return Status(error);
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing
  // target; a directory (no hard links) falls back to a checked rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return Status();
    error = errno;
    ::unlink(to.c_str());
    return Status(error);
  }
  error = errno;
  if (error != EPERM && error != EMLINK) return Status(error);
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return Status(EEXIST);
  return RenameFile(from, to);
}

bool IsOpenFileAt(FileHandle handle, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(Fd(handle), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         linux_backend::SameFile(open, named);
}

// ---- text files

namespace {

// Makes `start` the whole content of the file of `fd` (of `oldSize` bytes),
// giving the old content up only once `start` is written over it. A failure
// leaves the old content.
Status ReplaceWithStart(int fd, std::uint64_t oldSize, std::string_view start) {
  // The bytes that the start covers, to put back should the cut fail. A
  // file that may only be written cannot give them.
  std::string covered(static_cast<std::size_t>(std::min<std::uint64_t>(oldSize, start.size())), '\0');
  const bool saved = linux_backend::ReadAllAt(fd, covered.data(), covered.size(), 0).ok();
  if (Status written = linux_backend::WriteAllAt(fd, start.data(), start.size(), 0); !written) {
    if (saved) (void)linux_backend::WriteAllAt(fd, covered.data(), covered.size(), 0);
    return written;
  }
  if (::ftruncate(fd, static_cast<off_t>(start.size())) != 0) {
    const int error = errno;
    if (saved) (void)linux_backend::WriteAllAt(fd, covered.data(), covered.size(), 0);
    if (oldSize < start.size()) (void)::ftruncate(fd, static_cast<off_t>(oldSize));
    return Status(error);
  }
  return Status();
}

}  // namespace

Result<FileHandle> linux_backend::OpenTextFile(const std::string& path, TextOpen mode, std::string_view start,
                                               std::string* head) {
  if (mode == TextOpen::Read) {
    auto fd = OpenNotDirectory(path, O_RDONLY);
    if (!fd) return fd.status();
    return HandleOf(fd->release());
  }
  bool created = false;
  auto fd = OpenOrCreate(path, mode == TextOpen::Write ? O_RDWR : O_RDWR | O_APPEND, created);
  if (!fd && mode == TextOpen::Write && fd.error() == EACCES)
    fd = OpenOrCreate(path, O_WRONLY, created);  // a file that may be written only
  if (!fd) return fd.status();
  struct stat st {};
  Status status = ::fstat(fd->get(), &st) == 0 ? Status() : LastError();
  const auto oldSize = static_cast<std::uint64_t>(st.st_size);
  if (status && head != nullptr) {
    head->assign(static_cast<std::size_t>(std::min<std::uint64_t>(oldSize, 4)), '\0');
    status = linux_backend::ReadAllAt(fd->get(), head->data(), head->size(), 0);
  }
  // Writing goes on after the start (appending goes to the end anyway); the
  // position is set before anything changes.
  if (status && mode == TextOpen::Write && ::lseek(fd->get(), static_cast<off_t>(start.size()), SEEK_SET) < 0)
    status = LastError();
  if (status && oldSize == 0) {
    status = linux_backend::WriteAllAt(fd->get(), start.data(), start.size(), 0);
    if (!status && !created) (void)::ftruncate(fd->get(), 0);
  } else if (status && mode == TextOpen::Write) {
    status = ReplaceWithStart(fd->get(), oldSize, start);
  }
  if (!status) {
    if (created) RemoveCreated(path, fd->get());
    return status;
  }
  return HandleOf(fd->release());
}

}  // namespace zorvplatform::os
