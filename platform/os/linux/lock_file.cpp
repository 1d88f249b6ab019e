// Linux: lock files held with flock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/file.h"
#include "platform/os/linux/posix_file.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os {

using linux_backend::Fd;
using linux_backend::HandleOf;
using linux_backend::RetryOnInterrupt;
using linux_backend::ScopedFd;

namespace {

// Lock files are opened without following a symbolic link, so that a link
// planted in a shared folder cannot make a taker create or lock the file it
// points to.
constexpr int kLockFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;

bool IsNamedBy(const std::string& path, const FileIdentity& identity) {
  struct stat named {};
  return ::lstat(path.c_str(), &named) == 0 && linux_backend::StatusFrom(named).identity == identity;
}

// Removes the lock file that a failed attempt created, as a holder would:
// only under its lock, so that no one who locked it meanwhile loses it.
void RemoveCreated(const std::string& path, int fd) {
  struct stat held {};
  if (RetryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0 || ::fstat(fd, &held) != 0)
    return;
  if (IsNamedBy(path, linux_backend::StatusFrom(held).identity)) ::unlink(path.c_str());
}

}  // namespace

Result<HeldLockFile> TryLockFile(const std::string& path) {
  // Each round that ends on a deleted file means a holder released it just
  // now; the next round finds the path free or held by the next taker.
  for (int round = 0; round < 1000; ++round) {
    bool created = true;
    ScopedFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), kLockFlags | O_CREAT | O_EXCL, 0666); }));
    if (!fd && errno == EEXIST) {
      created = false;
      fd.reset(RetryOnInterrupt([&] { return ::open(path.c_str(), kLockFlags); }));
      if (!fd && errno == ENOENT) continue;  // released just now
    }
    if (!fd) return Status(errno);
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0) {
      const int error = errno;
      if (created) RemoveCreated(path, fd.get());
      return Status(error);
    }
    if (S_ISDIR(held.st_mode)) return Status(EISDIR);
    if (RetryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
      const int error = errno;
      // A lock held by another taker is theirs, file and all.
      if (created && error != EWOULDBLOCK) RemoveCreated(path, fd.get());
      return Status(error);
    }
    // The lock is ours; it counts only if the path still names this file.
    const FileStatus status = linux_backend::StatusFrom(held);
    if (::fstat(fd.get(), &held) == 0 && held.st_nlink > 0 && IsNamedBy(path, status.identity))
      return HeldLockFile{HandleOf(fd.release()), status.identity};
  }
  return Status(EWOULDBLOCK);
}

void ReleaseLockFile(const std::string& path, const HeldLockFile& lock) {
  if (Fd(lock.handle) < 0) return;
  ScopedFd fd(Fd(lock.handle));
  if (IsNamedBy(path, lock.identity)) ::unlink(path.c_str());
}

}  // namespace zorvplatform::os
