// Linux: status, names, directory reading, lock files and text streams.
#include "platform/os/os_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/os.h"

namespace zorvplatform::os {

namespace {

// A negative size is clamped to 0. `owner_writable` reflects only the owner's write bit, not
// whether the caller can write.
void Fill(const struct stat& st, PathStatus& status) {
  status.is_directory = S_ISDIR(st.st_mode);
  status.is_link = S_ISLNK(st.st_mode);
  status.owner_writable = (st.st_mode & S_IWUSR) != 0;
  status.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  status.mtime_seconds = st.st_mtim.tv_sec;
  status.mtime_nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
}

}  // namespace

int PathStatusOf(const std::string& path, PathStatus& status) {
  struct stat st {};
  // stat follows a symbolic link; LinkStatus below uses lstat and describes the link itself.
  if (stat(path.c_str(), &st) != 0) return errno;
  Fill(st, status);
  return 0;
}

int LinkStatus(const std::string& path, PathStatus& status) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno;
  Fill(st, status);
  return 0;
}

int SetWritable(const std::string& path, bool writable) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno;
  // The permission and special bits are kept. Setting adds only the owner's write bit, while
  // clearing removes write for owner, group and others. For example, 0664 cleared gives 0444, and
  // setting that again gives 0644.
  mode_t mode = st.st_mode & 07777;
  mode = writable ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
  return chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST on an existing target in one step. Only EINVAL and ENOSYS
  // lead to the fallback below.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS) return error;
  // A file system without RENAME_NOREPLACE: a hard link fails on an existing
  // target; a directory (no hard links) falls back to a checked rename.
  if (link(from.c_str(), to.c_str()) == 0) {
    // If the source cannot be unlinked, the new link is removed again so that only the source name
    // remains.
    if (unlink(from.c_str()) == 0) return 0;
    error = errno;
    unlink(to.c_str());
    return error;
  }
  error = errno;
  // EPERM and EMLINK cover directories and file systems without hard links. For these, the target
  // is checked with lstat first, then renamed.
  if (error != EPERM && error != EMLINK) return error;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The 0777 mode is reduced by the process umask.
int MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) == 0 ? 0 : errno; }

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    // The buffer doubles from 256 bytes on ERANGE until it passes 1 MiB. Any other error, or a
    // path longer than that, gives an empty string.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// ---- directories

DirectoryReader::~DirectoryReader() { Close(); }

DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept
    : fd_(other.fd_), buffer_(std::move(other.buffer_)), filled_(other.filled_), offset_(other.offset_) {
  // The source is left with fd_ -1, so its destructor closes nothing.
  other.fd_ = -1;
}

DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    buffer_ = std::move(other.buffer_);
    filled_ = other.filled_;
    offset_ = other.offset_;
    other.fd_ = -1;
  }
  return *this;
}

namespace {

// Each getdents64 call fills up to 32 KiB of records.
constexpr std::size_t kDirectoryBuffer = 32768;

// The record getdents64 fills in.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

int OpenDirectoryAt(int parent, const char* name, int flags, int& fd) {
  do {
    // O_DIRECTORY makes a non-directory fail with ENOTDIR. On failure `fd` is -1.
    fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

}  // namespace

int DirectoryReader::Open(const std::string& path) {
  Close();
  return OpenDirectoryAt(AT_FDCWD, path.c_str(), 0, fd_);
}

int DirectoryReader::OpenChild(const DirectoryReader& parent, std::string_view name) {
  Close();
  if (parent.fd_ < 0) return EBADF;
  std::string zname(name);
  // O_NOFOLLOW refuses a child that is a symbolic link. The name is copied to obtain a NUL
  // terminator.
  return OpenDirectoryAt(parent.fd_, zname.c_str(), O_NOFOLLOW, fd_);
}

bool DirectoryReader::Next(DirectoryEntry& entry) {
  if (fd_ < 0) return false;
  // A null buffer with filled_ 0 means a fresh reader; a null buffer with filled_ non-zero means
  // the end was reached. Close resets both values, so reopening starts over.
  if (!buffer_) {
    if (filled_ != 0) return false;  // read to the end already
    buffer_.reset(new char[kDirectoryBuffer]);
  }
  for (;;) {
    if (offset_ >= filled_) {
      long n;
      do {
        n = syscall(SYS_getdents64, fd_, buffer_.get(), kDirectoryBuffer);
      } while (n < 0 && errno == EINTR);
      // A read error ends the listing exactly as the end does.
      if (n <= 0) {
        buffer_.reset();
        filled_ = 1;  // marks the end
        return false;
      }
      filled_ = static_cast<std::size_t>(n);
      offset_ = 0;
    }
    auto* e = reinterpret_cast<LinuxDirent64*>(buffer_.get() + offset_);
    // The offset advances before the "." and ".." check so that skipping them moves on to the next
    // record.
    offset_ += e->d_reclen;
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    // The name points into buffer_. It stays valid only until the next refill, Close or move.
    entry.name = std::string_view(n);
    if (e->d_type == DT_DIR) {
      entry.is_directory = true;
    } else if (e->d_type != DT_UNKNOWN) {
      entry.is_directory = false;
    } else {
      struct stat st {};
      // d_type is DT_UNKNOWN on file systems that do not fill it in. The fstatat call does not
      // follow links, so a link to a directory counts as not a directory, and so does a failed
      // stat.
      entry.is_directory = fstatat(fd_, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    return true;
  }
}

int DirectoryReader::EntryStatus(std::string_view name, PathStatus& status, bool follow) const {
  if (fd_ < 0) return EBADF;
  std::string zname(name);
  struct stat st {};
  // With `follow` true the entry's link target is described; otherwise the link itself.
  if (fstatat(fd_, zname.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
  Fill(st, status);
  return 0;
}

void DirectoryReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.reset();
  // filled_ returns to 0 so a later Open reads afresh rather than seeing the end marker.
  filled_ = offset_ = 0;
}

// ---- lock files

int TryLockFile(const std::string& path, int& fd) {
  fd = -1;
  // Each round that ends on a deleted file means a holder released it just
  // now; the next round finds the path free or held by the next taker.
  for (int round = 0; round < 1000; ++round) {
    int f;
    do {
      // Without O_EXCL the file is created when absent and opened when present.
      f = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (f < 0 && errno == EINTR);
    if (f < 0) return errno;
    struct stat held {};
    if (fstat(f, &held) != 0 || S_ISDIR(held.st_mode)) {
      // When fstat fails, `held` stays zeroed, so S_ISDIR is false and errno is returned. errno is
      // captured before close can change it.
      int error = S_ISDIR(held.st_mode) ? EISDIR : errno;
      close(f);
      return error;
    }
    int rc;
    do {
      rc = flock(f, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int error = errno;
      close(f);
      return error == EWOULDBLOCK ? EWOULDBLOCK : error;
    }
    // The lock is ours; it counts only if the path still names this file.
    struct stat now {};
    // A holder may have unlinked the file between this open and the flock. In that case the lock
    // sits on an orphan, and the round repeats; 1000 failed rounds give EWOULDBLOCK.
    if (fstat(f, &held) == 0 && held.st_nlink > 0 && stat(path.c_str(), &now) == 0 &&
        now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      fd = f;
      return 0;
    }
    close(f);
  }
  return EWOULDBLOCK;
}

void ReleaseLockFile(const std::string& path, int fd) {
  if (fd < 0) return;
  struct stat held {
  }, now{};
  // The file is unlinked only while the path still names the locked file, and before close, so the
  // lock is held throughout. A taker that opened the old file then fails its link-count check and
  // retries.
  if (fstat(fd, &held) == 0 && lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
      now.st_ino == held.st_ino)
    unlink(path.c_str());
  close(fd);
}

// ---- text streams

namespace {

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
  // The cookie is the StreamFunctions object that OpenFunctionStream handed to fopencookie.
  return static_cast<StreamFunctions*>(cookie)->Read(buffer, size);
}
ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
  long n = static_cast<StreamFunctions*>(cookie)->Write(buffer, size);
  return n < 0 ? 0 : n;  // the C library treats 0 as a write error
}
int CookieSeek(void* cookie, off64_t* offset, int whence) {
  std::int64_t where = *offset;
  if (!static_cast<StreamFunctions*>(cookie)->Seek(where, whence)) {
    // Any seek failure is reported to the C library as ESPIPE. On success the new position is
    // written back through `offset`.
    errno = ESPIPE;
    return -1;
  }
  *offset = where;
  return 0;
}
int CookieClose(void* cookie) {
  auto* functions = static_cast<StreamFunctions*>(cookie);
  int rc = functions->Close();
  // The stream owns the functions, so closing the stream is what frees them.
  delete functions;
  return rc;
}

}  // namespace

std::FILE* OpenFunctionStream(std::unique_ptr<StreamFunctions> functions, const char* mode) {
  cookie_io_functions_t io{CookieRead, CookieWrite, CookieSeek, CookieClose};
  std::FILE* stream = fopencookie(functions.get(), mode, io);
  if (stream == nullptr) {
    // On failure the functions are closed here, and the unique_ptr frees them. On success fclose
    // later reaches CookieClose.
    functions->Close();
    return nullptr;
  }
  (void)functions.release();  // the stream owns them now; CookieClose frees them
  return stream;
}

}  // namespace zorvplatform::os
