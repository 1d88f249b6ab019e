// Linux: writing whole files so that a failure loses nothing: replacing a
// file's content through a renamed new file (or in place, with room
// reserved first), and creating a file complete.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/file.h"
#include "platform/os/linux/posix_file.h"
#include "platform/os/linux/unix_io.h"
#include "platform/os/process.h"

namespace zorvplatform::os {

using linux_backend::Fd;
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

// Errors that mean "not allowed here" rather than "went wrong".
bool IsRefusal(int error) { return error == EACCES || error == EPERM; }

Result<ScopedFd> OpenFolder(const std::string& folder) {
  ScopedFd fd(RetryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd) return Status(errno);
  return fd;
}

// Makes what the folder lists last. A file system that cannot flush a
// folder at all has nothing more to do.
Status FlushFolder(int fd) {
  if (::fsync(fd) == 0 || errno == EINVAL) return Status();
  return Status(errno);
}

// A new, empty, exclusively locked file in a folder, under a hidden name
// (".NAME.XXXXXXXXXXXX.tmp") that tells what it belongs to.
struct Temporary {
  ScopedFd fd;
  std::string path;

  // Removes the file (when it is still there).
  void Discard() {
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
  }
};

Result<Temporary> CreateTemporary(const std::string& folder, const std::string& name, mode_t mode) {
  // Keep the name within NAME_MAX: a prefix of the original is enough to
  // tell what the file belongs to.
  const std::string stem = "." + name.substr(0, 200) + ".";
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    Temporary temp;
    temp.path = (folder == "/" ? "" : folder) + "/" + stem + RandomSuffix() + ".tmp";
    temp.fd.reset(RetryOnInterrupt(
        [&] { return ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); }));
    if (temp.fd) {
      // A new file: nobody else can hold its lock, and a failure to take it
      // only lets another user of the library read the new file early.
      (void)::flock(temp.fd.get(), LOCK_EX | LOCK_NB);
      return temp;
    }
    error = errno;
  }
  return Status(error);
}

// Writes the content into `temp` and flushes it; removes it on failure.
Status Fill(Temporary& temp, const void* data, std::size_t count) {
  Status status = WriteFull(linux_backend::HandleOf(temp.fd.get()), data, count);
  if (status && ::fsync(temp.fd.get()) != 0) status = Status(errno);
  if (!status) temp.Discard();
  return status;
}

// Rewrites the open file `fd` with the new content in place. Room for the
// new content is had before an old byte changes, so a full disk or quota
// leaves the old content; a write or flush that fails later writes the old
// content back.
Status RewriteInPlace(int fd, const void* data, std::size_t count) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status(errno);
  const auto oldSize = static_cast<std::size_t>(st.st_size);
  std::string old(oldSize, '\0');
  if (Status read = linux_backend::ReadAllAt(fd, old.data(), old.size(), 0); !read) return read;
  if (count > oldSize) {
    // Reserve the blocks without changing the length; where the file system
    // cannot, write the new content's tail past the old end first.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(count)) != 0) {
      const int error = errno;
      if (error != EOPNOTSUPP && error != ENOSYS) return Status(error);
      const auto* tail = static_cast<const char*>(data) + oldSize;
      if (Status grown = linux_backend::WriteAllAt(fd, tail, count - oldSize, oldSize); !grown) {
        (void)::ftruncate(fd, static_cast<off_t>(oldSize));
        return grown;
      }
    }
  }
  Status status = linux_backend::WriteAllAt(fd, data, count, 0);
  if (status && ::fsync(fd) != 0) status = Status(errno);
  if (status && count < oldSize && ::ftruncate(fd, static_cast<off_t>(count)) != 0) status = Status(errno);
  if (status && count < oldSize && ::fsync(fd) != 0) status = Status(errno);
  if (!status) {
    // Put the old content back; should that fail too, nothing more can be done.
    if (linux_backend::WriteAllAt(fd, old.data(), old.size(), 0) &&
        ::ftruncate(fd, static_cast<off_t>(oldSize)) == 0)
      (void)::fsync(fd);
  }
  return status;
}

}  // namespace

Status ReplaceFileContent(FileHandle handle, const std::string& path, const void* data, std::size_t count) {
  struct stat old {};
  if (::fstat(Fd(handle), &old) != 0) return Status(errno);
  std::string target = ResolvedPath(path), folder, name;
  SplitFolder(target, folder, name);
  // The folder is flushed after the rename; one that may not be opened for
  // that gets the file rewritten in place, which needs no flush of it.
  auto dir = OpenFolder(folder);
  if (!dir) return IsRefusal(dir.error()) ? RewriteInPlace(Fd(handle), data, count) : dir.status();
  auto temp = CreateTemporary(folder, name, 0600);
  if (!temp) return IsRefusal(temp.error()) ? RewriteInPlace(Fd(handle), data, count) : temp.status();
  // The new file takes the old one's owner, group and permissions; a new
  // file that cannot keep them must not take the old one's place. Owner
  // first: changing it clears the set-user-ID and set-group-ID bits.
  Status kept;
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(temp->fd.get(), old.st_uid, old.st_gid) != 0)
    kept = Status(errno);
  if (kept && ::fchmod(temp->fd.get(), old.st_mode & 07777) != 0) kept = Status(errno);
  if (!kept) {
    temp->Discard();
    return IsRefusal(kept.error()) ? RewriteInPlace(Fd(handle), data, count) : kept;
  }
  if (Status filled = Fill(*temp, data, count); !filled) return filled;
  if (Status renamed = RenameFile(temp->path, target); !renamed) {
    temp->Discard();
    return renamed;
  }
  return FlushFolder(dir->get());
}

// ---- new files

struct NewFile::State {
  std::string path;    // where the file goes
  std::string folder;  // and its folder
  ScopedFd dir;
  Temporary temp;
  bool committed = false;
};

NewFile::NewFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
NewFile::NewFile(NewFile&& other) noexcept = default;
NewFile& NewFile::operator=(NewFile&& other) noexcept = default;
NewFile::~NewFile() {
  if (state_ && !state_->committed) state_->temp.Discard();
}

Result<NewFile> CreateNewFile(const std::string& path) {
  auto state = std::make_unique<NewFile::State>();
  state->path = path;
  std::string name;
  SplitFolder(path, state->folder, name);
  auto dir = OpenFolder(state->folder);
  if (!dir) return dir.status();
  state->dir = std::move(*dir);
  // The permissions a plain create would give (0666 less the umask).
  auto temp = CreateTemporary(state->folder, name, 0666);
  if (!temp) return temp.status();
  state->temp = std::move(*temp);
  return NewFile(std::move(state));
}

Status CommitNewFile(NewFile& file, const void* data, std::size_t count) {
  NewFile::State& s = *file.state_;
  if (Status filled = Fill(s.temp, data, count); !filled) return filled;
  if (Status placed = MoveNoReplace(s.temp.path, s.path); !placed) {
    s.temp.Discard();
    return placed;
  }
  s.committed = true;
  return FlushFolder(s.dir.get());
}

}  // namespace zorvplatform::os
