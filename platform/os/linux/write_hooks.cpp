// Linux: the system's steps of writing whole files (write_policy.h).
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
#include "platform/os/write_policy.h"

namespace zorvplatform::os {

using linux_backend::Fd;
using linux_backend::HandleOf;
using linux_backend::RetryOnInterrupt;

namespace {

// Each hook turns one step of a whole-file write into POSIX calls on the descriptor Fd takes from
// a FileHandle; a failing call returns Status(errno).
class LinuxWriteHooks final : public WriteHooks {
 public:
  // Records what a replacement must inherit: size (a negative st_size reads as 0), owner, group
  // and st_mode & 07777, which keeps permission, set-ID and sticky bits but drops the file-type
  // bits.
  Result<ReplacedFile> InspectReplaced(FileHandle handle) const override {
    struct stat st {};
    if (::fstat(Fd(handle), &st) != 0) return Status(errno);
    ReplacedFile replaced;
    replaced.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    replaced.owner = st.st_uid;
    replaced.group = st.st_gid;
    replaced.mode = st.st_mode & 07777;
    return replaced;
  }

  // realpath follows every link; when it fails, as for a file that does not exist yet, the path
  // comes back unchanged rather than as an error.
  std::string ResolveLinks(const std::string& path) const override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
  }

  // Follows links on the last component only, so the target may be missing. The walk stops at the
  // first path lstat cannot find or that is no link, at a readlink result that may be cut short,
  // or after 40 hops. A relative target replaces the last component ("/a/b" -> "c" gives "/a/c");
  // an absolute one replaces the whole path.
  Result<std::string> ResolveLinksForCreate(const std::string& path) const override {
    std::string end = path;
    for (int hop = 0; hop < 40; ++hop) {
      struct stat st {};
      if (::lstat(end.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlink(end.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
      target.resize(static_cast<std::size_t>(n));
      const auto slash = end.rfind('/');
      end = target[0] == '/' || slash == std::string::npos ? target : end.substr(0, slash + 1) + target;
    }
    return end;
  }

  bool IsRefusal(ErrorCode error) const override { return error == EACCES || error == EPERM; }

  Result<FileHandle> OpenFolder(const std::string& folder) const override {
    // An empty folder means the current one; O_DIRECTORY makes the open fail when the name is not
    // a folder.
    const char* name = folder.empty() ? "." : folder.c_str();
    const int fd = RetryOnInterrupt([&] { return ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return Status(errno);
    return HandleOf(fd);
  }

  Status FlushFolder(FileHandle folder) const override {
    // A file system that cannot sync a folder reports EINVAL, and that counts as success.
    if (::fsync(Fd(folder)) == 0 || errno == EINVAL) return Status();
    return Status(errno);
  }

  Result<FileHandle> CreateExclusive(const std::string& path, const ReplacedFile* replaced) const override {
    // A replacement starts private and gets its permissions from KeepOwner;
    // a new file those a plain create would give (0666 less the umask).
    const mode_t mode = replaced != nullptr ? 0600 : 0666;
    // O_EXCL makes the open fail with EEXIST when the path exists, so an existing file is never
    // opened here.
    const int fd =
        RetryOnInterrupt([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
    if (fd < 0) return Status(errno);
    // A new file: nobody else can hold its lock, and a failure to take it
    // only lets another user of the library read the new file early.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return HandleOf(fd);
  }

  Status KeepOwner(FileHandle file, const ReplacedFile& replaced) const override {
    // Owner first: changing it clears the set-user-ID and set-group-ID bits.
    if ((replaced.owner != ::geteuid() || replaced.group != ::getegid()) &&
        ::fchown(Fd(file), replaced.owner, replaced.group) != 0)
      return Status(errno);
    // Set after the owner so that the set-ID bits in replaced.mode survive; fchown is skipped when
    // owner and group already equal the effective IDs.
    if (::fchmod(Fd(file), replaced.mode) != 0) return Status(errno);
    return Status();
  }

  Result<std::size_t> ReadAt(FileHandle file, void* data, std::size_t count,
                             std::uint64_t offset) const override {
    auto* out = static_cast<char*>(data);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on until count bytes or end of
    // file (n == 0); a short result means the file ended. The file offset is not moved.
    while (done < count) {
      const ssize_t n = RetryOnInterrupt(
          [&] { return ::pread(Fd(file), out + done, count - done, static_cast<off_t>(offset + done)); });
      if (n < 0) return Status(errno);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  Status WriteAt(FileHandle file, const void* data, std::size_t count, std::uint64_t offset) const override {
    return linux_backend::WriteAllAt(Fd(file), data, count, offset);
  }

  Result<bool> Reserve(FileHandle file, std::uint64_t length) const override {
    // KEEP_SIZE reserves blocks without changing the visible length; false rather than an error
    // tells the caller the system cannot reserve.
    if (::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0) return true;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return false;
    return Status(errno);
  }

  Status SetLength(FileHandle file, std::uint64_t length) const override {
    return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0 ? Status() : Status(errno);
  }

  Status Flush(FileHandle file) const override { return ::fsync(Fd(file)) == 0 ? Status() : Status(errno); }

  void Close(FileHandle file) const override {
    if (file != kNoFile) ::close(Fd(file));
  }

  void Remove(const std::string& path) const override { ::unlink(path.c_str()); }

  Result<bool> RenameOver(FileHandle, const std::string& from, const std::string& to) const override {
    // The handle is not used; the rename goes by path, and success gives true.
    if (Status renamed = RenameFile(from, to); !renamed) return renamed;
    return true;
  }
};

}  // namespace

const WriteHooks& SystemWriteHooks() {
  // Built once, on first use, and shared by every caller.
  static const LinuxWriteHooks hooks{};
  return hooks;
}

}  // namespace zorvplatform::os
