// Linux: atomic replacement of a file's content.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/os/file.h"
#include "platform/os/linux/posix_file.h"
#include "platform/os/linux/unix_io.h"
#include "platform/os/process.h"

namespace zorvplatform::os {

using linux_backend::Fd;
using linux_backend::HandleOf;
using linux_backend::RetryOnInterrupt;
using linux_backend::ScopedFd;

namespace {

// The final path of `path` with every symbolic link resolved; `path` itself
// when that cannot be had.
std::string ResolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

void SplitFolder(const std::string& path, std::string& folder, std::string& name) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

std::string RandomSuffix() {
  unsigned char bytes[6] = {};
  (void)RandomBytes(bytes, sizeof bytes);
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// Creates a new, empty, exclusively locked file in `folder`.
Result<ScopedFd> CreateTemporary(const std::string& folder, const std::string& name, std::string& tempPath) {
  // Keep the name within NAME_MAX: a prefix of the original is enough to
  // tell what the file belongs to.
  const std::string stem = "." + name.substr(0, 200) + ".";
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    tempPath = folder + "/" + stem + RandomSuffix() + ".tmp";
    ScopedFd fd(RetryOnInterrupt(
        [&] { return ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }));
    if (fd) {
      ::flock(fd.get(), LOCK_EX | LOCK_NB);  // a new inode: nobody else can hold it
      return fd;
    }
    error = errno;
  }
  return Status(error);
}

Status RewriteInPlace(FileHandle handle, const void* data, std::size_t count) {
  if (Status cut = SetFileLength(handle, 0); !cut) return cut;
  if (auto start = SeekFile(handle, 0, SeekFrom::Begin); !start) return start.status();
  if (Status written = WriteFull(handle, data, count); !written) return written;
  return FlushFile(handle);
}

}  // namespace

Status ReplaceFileContent(FileHandle handle, const std::string& path, const void* data, std::size_t count) {
  struct stat old {};
  if (::fstat(Fd(handle), &old) != 0) return Status(errno);
  std::string target = ResolvedPath(path), folder, name, tempPath;
  SplitFolder(target, folder, name);
  auto temp = CreateTemporary(folder, name, tempPath);
  if (!temp) {
    if (temp.error() == EACCES || temp.error() == EPERM) return RewriteInPlace(handle, data, count);
    return temp.status();
  }
  const int fd = temp->get();
  // Owner first: changing it clears the set-user-ID and set-group-ID bits.
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  Status status = ::fchmod(fd, old.st_mode & 07777) == 0 ? Status() : Status(errno);
  if (status) status = WriteFull(HandleOf(fd), data, count);
  if (status) status = FlushFile(HandleOf(fd));
  if (status) status = RenameFile(tempPath, target);
  if (!status) {
    ::unlink(tempPath.c_str());
    return status;
  }
  // The new name is in place; flushing the folder makes it last. A file
  // system that cannot flush a folder has nothing more to do.
  ScopedFd dir(RetryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dir) ::fsync(dir.get());
  return Status();
}

}  // namespace zorvplatform::os
