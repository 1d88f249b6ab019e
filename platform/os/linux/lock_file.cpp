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
using linux_backend::SameFile;
using linux_backend::ScopedFd;

Result<HeldLockFile> TryLockFile(const std::string& path) {
  // Each round that ends on a deleted file means a holder released it just
  // now; the next round finds the path free or held by the next taker.
  for (int round = 0; round < 1000; ++round) {
    ScopedFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666); }));
    if (!fd) return Status(errno);
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0) return Status(errno);
    if (S_ISDIR(held.st_mode)) return Status(EISDIR);
    if (RetryOnInterrupt([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return Status(errno);
    // The lock is ours; it counts only if the path still names this file.
    struct stat now {};
    if (::fstat(fd.get(), &held) == 0 && held.st_nlink > 0 && ::stat(path.c_str(), &now) == 0 &&
        SameFile(now, held))
      return HeldLockFile{HandleOf(fd.release())};
  }
  return Status(EWOULDBLOCK);
}

void ReleaseLockFile(const std::string& path, const HeldLockFile& lock) {
  if (Fd(lock.handle) < 0) return;
  ScopedFd fd(Fd(lock.handle));
  struct stat held {
  }, now{};
  if (::fstat(fd.get(), &held) == 0 && ::lstat(path.c_str(), &now) == 0 && SameFile(now, held))
    ::unlink(path.c_str());
}

}  // namespace zorvplatform::os
