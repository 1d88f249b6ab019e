// Test helpers that need the system: Linux.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace testsupport {

// Creates a fresh directory under TMPDIR, or under /tmp when TMPDIR is unset or empty; mkdtemp
// replaces the six X characters in place, which is why the template is copied into a writable,
// NUL-terminated buffer.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/platform-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  // A failure throws, so a constructed TempDir always has its directory.
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

// On Linux a UTF-8 string is already the native path form, so it converts directly.
std::filesystem::path FsPath(const std::string& utf8) { return utf8; }

// Records whether the variable was set and its old value before changing it; a null value unsets
// the variable for the scope.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  // The old value is copied, because the pointer getenv returns may not survive the following
  // setenv.
  if (had_) old_ = old;
  if (value != nullptr)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

// Restores the variable to its previous value, or unsets it when it was absent before.
ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// tzset makes the C library read TZ again, so local-time conversions follow the new zone.
ScopedTZ::ScopedTZ(const char* tz) : env_("TZ", tz) { tzset(); }
ScopedTZ::~ScopedTZ() { tzset(); }

// Runs argv as a program with input on its standard input and collects its standard output,
// standard error and exit status; if the pipes cannot be made, the default ChildResult is returned
// and nothing is started.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input) {
  ChildResult result;
  // A child that ends without reading all its input must not end the test
  // program: a write to its closed pipe then fails instead.
  signal(SIGPIPE, SIG_IGN);
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // The pipes are close-on-exec, so the parent's ends do not leak into the started program.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // dup2 gives descriptors 0, 1 and 2 copies without close-on-exec, so only these survive execvp
    // while the original pipe ends close at exec.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; exit code 127 tells the parent the program could not be run.
    _exit(127);
  }
  // The parent closes the child's ends, so its reads see end of file once the child closes its
  // outputs, and the child sees end of input when in[1] closes.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Non-blocking, so that a large input is fed as the child drains it while
  // its output is read: a blocking write could wait on a child that waits on us.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  // Feed input and drain both outputs without deadlocking.
  std::size_t written = 0;
  // Empty input closes standard input at once, so the child reads end of file immediately.
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  bool outOpen = true, errOpen = true;
  char buf[4096];
  while (outOpen || errOpen || in[1] >= 0) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    // Only descriptors still open are polled; the indices record where each one landed in fds,
    // which shifts as descriptors close.
    if (outOpen) fds[outIdx = n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[errIdx = n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[inIdx = n++] = {in[1], POLLOUT, 0};
    // Thirty seconds without any activity, or a poll error, ends the loop; whatever was read so
    // far is kept.
    if (poll(fds, static_cast<nfds_t>(n), 30000) <= 0) break;
    // Any event, POLLHUP included, leads to a read; a read of 0 (end of file) or an error stops
    // polling that stream.
    if (outIdx >= 0 && fds[outIdx].revents) {
      ssize_t r = read(out[0], buf, sizeof buf);
      if (r <= 0)
        outOpen = false;
      else
        result.out.append(buf, static_cast<size_t>(r));
    }
    if (errIdx >= 0 && fds[errIdx].revents) {
      ssize_t r = read(err[0], buf, sizeof buf);
      if (r <= 0)
        errOpen = false;
      else
        result.err.append(buf, static_cast<size_t>(r));
    }
    if (inIdx >= 0 && fds[inIdx].revents) {
      ssize_t w = write(in[1], input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      // A write that would block (EAGAIN) is retried on the next POLLOUT; any other error, such as
      // EPIPE from a child that has exited, or all input written closes standard input.
      if ((w < 0 && errno != EAGAIN) || written == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (in[1] >= 0) close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // As in ChildProcess::Wait, a child ended by a signal reports 128 plus the signal number.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace testsupport

// ---- system_support.h

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "tests/support/system_support.h"

namespace testsupport {

bool MakeSymlink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

bool IsSymlink(const std::string& path) {
  struct stat st {};
  // lstat examines the link itself, not its target.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The 0777 mode is narrowed by the process umask.
bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool SetWriteTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  // Access and modification times both get the same value; AT_SYMLINK_NOFOLLOW changes a link
  // itself rather than its target.
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool SetLength(const std::string& path, std::uint64_t length) {
  // O_CREAT without O_TRUNC keeps existing bytes; ftruncate then cuts the file or extends it with
  // zeros to exactly length.
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
  ::close(fd);
  return ok;
}

bool OwnerCanWrite(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

std::string OwnerAndMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  char text[64];
  // Only the permission, setuid, setgid and sticky bits (07777) are kept, giving text such as
  // "owner 1000 group 1000 mode 0644".
  std::snprintf(text, sizeof text, "owner %u group %u mode %04o", static_cast<unsigned>(st.st_uid),
                static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode & 07777));
  return text;
}

std::string FullPath(const std::string& path) {
  char real[PATH_MAX];
  // realpath resolves links, "." and ".." and fails for a path that does not exist, which gives an
  // empty string.
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

std::string SelfPath() {
  char buf[PATH_MAX];
  // readlink does not add a terminator, so the returned length bounds the string; at most PATH_MAX
  // - 1 bytes are read.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

unsigned long SelfProcessId() { return static_cast<unsigned long>(::getpid()); }

int CreateExclusive(const std::string& path) {
  int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  // EEXIST means something of any type already has that name.
  if (fd < 0) return errno == EEXIST ? 1 : -1;
  ::close(fd);
  return 0;
}

bool RemoveFileAt(const std::string& path) { return ::unlink(path.c_str()) == 0; }

const SystemErrorCodes& SystemErrors() {
  // Linux reports the empty path with ENOENT, the same code as a missing entry.
  static const SystemErrorCodes codes{ENOENT, ENOTDIR, ENOENT};
  return codes;
}

long CreationsThatOverflowAMonitor(std::size_t) {
  // inotify counts events, whatever their names.
  std::FILE* in = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r");
  if (in == nullptr) return 0;
  long limit = -1;
  if (std::fscanf(in, "%ld", &limit) != 1) limit = -1;
  std::fclose(in);
  // A queue limit of 16384 gives 16385 creations; an unreadable limit, a nonpositive one or one
  // above 100000 gives 0.
  return limit > 0 && limit <= 100000 ? limit + 1 : 0;
}

bool LeaveSuperuser() {
  // An unprivileged process has nothing to leave and succeeds at once.
  if (::geteuid() != 0) return true;
  // The group is changed before the user, because once the user id is no longer root the process
  // may not change its group.
  return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path) {
  char old[PATH_MAX];
  // If the current directory cannot be read, ok_ stays false and nothing changes, so the
  // destructor restores nothing.
  if (::getcwd(old, sizeof old) == nullptr) return;
  old_ = old;
  ok_ = ::chdir(path.c_str()) == 0;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  // Only a successful change is undone.
  if (ok_) (void)::chdir(old_.c_str());
}

LoadedLibrary::LoadedLibrary(const std::string& path) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at a later
  // call; RTLD_LOCAL keeps the library's symbols out of lookups for libraries loaded later.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The dlerror text is copied, since the next dl call may overwrite it.
  if (handle_ == nullptr) error_ = ::dlerror();
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace testsupport
