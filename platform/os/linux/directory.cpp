// Linux: directory reading with getdents64, making and removing directories.
#include "platform/os/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/linux/posix_file.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os {

using linux_backend::RetryOnInterrupt;
using linux_backend::ScopedFd;

namespace {

// Bytes per getdents64 call; Next allocates the buffer on first use and frees it at the end.
constexpr std::size_t kDirectoryBuffer = 32768;

// The record getdents64 fills in.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  // The name is NUL-terminated; d_reclen, not the name's length, is the step to the next record,
  // since records carry padding.
  char d_name[];
};

// Opens `name` relative to the descriptor `parent` (AT_FDCWD means the current directory);
// O_DIRECTORY makes anything but a directory fail, with ENOTDIR for a plain file.
Status OpenDirectoryAt(int parent, const char* name, int flags, ScopedFd& fd) {
  fd.reset(
      RetryOnInterrupt([&] { return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags); }));
  return fd ? Status() : Status(errno);
}

}  // namespace

// getdents64 reads what readdir reads, without the C library's extra status
// calls per directory.
struct DirectoryReader::State {
  ScopedFd fd;
  std::unique_ptr<char[]> buffer;  // getdents64 records
  // Bytes the last getdents64 call filled, and where the next record starts in them; once offset
  // reaches filled, the next call refills.
  std::size_t filled = 0;
  std::size_t offset = 0;
  // Set once getdents64 returns 0 or fails, so later Next calls return false without another
  // system call.
  bool at_end = false;
};

DirectoryReader::DirectoryReader() = default;
DirectoryReader::~DirectoryReader() = default;
DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept = default;

Status DirectoryReader::Open(const std::string& path) {
  // Closing first means a reused reader drops its old directory even when the new open fails, and
  // IsOpen is false then.
  Close();
  state_ = std::make_unique<State>();
  return OpenDirectoryAt(AT_FDCWD, path.c_str(), 0, state_->fd);
}

Status DirectoryReader::OpenChild(const DirectoryReader& parent, std::string_view name) {
  Close();
  if (!parent.IsOpen()) return Status(EBADF);
  state_ = std::make_unique<State>();
  const std::string zname(name);
  // The name is copied to get a terminating NUL; O_NOFOLLOW makes a symbolic link at `name` fail
  // instead of being entered.
  return OpenDirectoryAt(parent.state_->fd.get(), zname.c_str(), O_NOFOLLOW, state_->fd);
}

bool DirectoryReader::IsOpen() const { return state_ && state_->fd; }

bool DirectoryReader::Next(DirectoryEntry& entry) {
  if (!IsOpen() || state_->at_end) return false;
  State& s = *state_;
  if (!s.buffer) s.buffer.reset(new char[kDirectoryBuffer]);
  for (;;) {
    if (s.offset >= s.filled) {
      long n = RetryOnInterrupt(
          [&] { return ::syscall(SYS_getdents64, s.fd.get(), s.buffer.get(), kDirectoryBuffer); });
      // End of directory (0) and a read error (negative) end the reading alike.
      if (n <= 0) {
        s.buffer.reset();
        s.at_end = true;
        return false;
      }
      s.filled = static_cast<std::size_t>(n);
      s.offset = 0;
    }
    auto* e = reinterpret_cast<LinuxDirent64*>(s.buffer.get() + s.offset);
    s.offset += e->d_reclen;
    const char* n = e->d_name;
    // Skips "." and ".." only: ".x" passes, since its second byte is not NUL or '.'.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    entry.name = std::string_view(n);
    if (e->d_type == DT_DIR) {
      entry.is_directory = true;
    } else if (e->d_type != DT_UNKNOWN) {
      entry.is_directory = false;
    } else {
      struct stat st {};
      entry.is_directory = ::fstatat(s.fd.get(), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    return true;
  }
}

Result<FileStatus> DirectoryReader::EntryStatus(std::string_view name, bool follow_links) const {
  if (!IsOpen()) return Status(EBADF);
  const std::string zname(name);
  struct stat st {};
  // Resolved against the reader's descriptor, so `name` is looked up in the directory that was
  // opened.
  if (::fstatat(state_->fd.get(), zname.c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return Status(errno);
  return linux_backend::StatusFrom(st);
}

void DirectoryReader::Close() { state_.reset(); }

Status MakeDirectory(const std::string& path) {
  // The mode 0777 is reduced by the process umask.
  return ::mkdir(path.c_str(), 0777) == 0 ? Status() : Status(errno);
}

Status RemoveEmptyDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? Status() : Status(errno);
}

Result<std::string> CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    // Only ERANGE grows the buffer, doubling from 256 bytes; once it exceeds 1 MiB (2 MiB after
    // 256 → 512 → … → 1 MiB → 2 MiB), ERANGE is returned as the error.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return Status(errno);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zorvplatform::os
