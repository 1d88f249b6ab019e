// Linux: atomic replacement of a file's content.
#include "platform/os/os_ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/os.h"

namespace zorvplatform::os {
namespace {

struct Unique {
  int fd = -1;
  ~Unique() {
    if (fd >= 0) close(fd);
  }
};

// The final path of `path` with every symbolic link resolved; `path` itself
// when that cannot be had.
std::string ResolvedPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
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
  RandomBytes(bytes, sizeof bytes);
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// Creates a new, empty, exclusively locked file in `folder`; returns its
// descriptor or -1 with `error` set.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& tempPath, int& error) {
  // Keep the name within NAME_MAX: a prefix of the original is enough to
  // tell what the file belongs to.
  std::string stem = "." + name.substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + "/" + stem + RandomSuffix() + ".tmp";
    int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);  // a new inode: nobody else can hold it
      return fd;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  error = errno;
  return -1;
}

int RewriteInPlace(int fd, const void* data, std::size_t count) {
  if (ftruncate(fd, 0) != 0) return errno;
  std::uint64_t position = 0;
  if (int err = Seek(fd, 0, 0, position)) return err;
  if (int err = WriteFull(fd, data, count)) return err;
  return fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

bool IsOpenFileAt(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  if (fstat(fd, &open) != 0 || stat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsEmptyFile(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_size == 0;
}

int ReplaceFileContent(int fd, const std::string& path, const void* data, std::size_t count) {
  struct stat old {};
  if (fstat(fd, &old) != 0) return errno;
  std::string target = ResolvedPath(path), folder, name, tempPath;
  SplitFolder(target, folder, name);
  int error = 0;
  Unique temp;
  temp.fd = CreateTemporary(folder, name, tempPath, error);
  if (temp.fd < 0) {
    if (error == EACCES || error == EPERM) return RewriteInPlace(fd, data, count);
    return error;
  }
  // Owner first: changing it clears the set-user-ID and set-group-ID bits.
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(temp.fd, old.st_uid, old.st_gid) != 0)
    (void)!fchown(temp.fd, static_cast<uid_t>(-1), old.st_gid);
  if (fchmod(temp.fd, old.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = WriteFull(temp.fd, data, count);
  if (error == 0 && fsync(temp.fd) != 0) error = errno;
  if (error == 0 && rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(tempPath.c_str());
    return error;
  }
  // The new name is in place; flushing the folder makes it last. A file
  // system that cannot flush a folder has nothing more to do.
  Unique dir;
  dir.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) fsync(dir.fd);
  return 0;
}

}  // namespace zorvplatform::os
