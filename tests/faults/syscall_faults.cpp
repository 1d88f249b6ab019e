// The wrappers behind syscall_faults.h. Each __wrap_X is what a call of X
// reaches in a program linked with --wrap=X; __real_X is the system's X.
#include "tests/faults/syscall_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace testsupport::faults {
namespace {

// Each thread's fault plan and what it found. `report.calls` is raised before it is compared with
// `nth`, so the first counted call is 1. An `nth` of 0 or less never matches, and the wrappers
// then only count.
struct State {
  bool armed = false;
  int nth = 0;
  int error = 0;
  int phase = 0;
  bool zero_writes = false;
  Report report;
};
// Because this is thread_local, arming on one thread leaves every other thread's calls uncounted
// and passing straight through.
thread_local State t_state;

}  // namespace

// Each run starts counting from zero because the phase and the report are reset here.
// `zero_writes` is left as it was.
void Arm(int nth, int error) {
  t_state.armed = true;
  t_state.nth = nth;
  t_state.error = error;
  t_state.phase = 0;
  t_state.report = Report{};
}

void SetPhase(int phase) { t_state.phase = phase; }

// Only `armed` is cleared, and the report stays in `t_state` until the next Arm. Wrapped calls
// made after this are neither counted nor failed.
Report Disarm() {
  t_state.armed = false;
  return t_state.report;
}

// This switch works whether or not the thread is armed; only the calling thread's write and pwrite
// see it.
void SetZeroWrites(bool on) { t_state.zero_writes = on; }

}  // namespace testsupport::faults

// The linker's names for the wrapped calls and the calls themselves are
// reserved identifiers by design.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_openat(int dir, const char* path, int flags, ...);
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);
ssize_t __real_write(int fd, const void* buffer, size_t count);
ssize_t __real_pwrite(int fd, const void* buffer, size_t count, off_t offset);
off_t __real_lseek(int fd, off_t offset, int whence);
int __real_fstat(int fd, struct stat* st);
int __real_stat(const char* path, struct stat* st);
int __real_lstat(const char* path, struct stat* st);
int __real_fstatat(int dir, const char* path, struct stat* st, int flags);
int __real_fsync(int fd);
int __real_ftruncate(int fd, off_t length);
int __real_fallocate(int fd, int mode, off_t offset, off_t length);
int __real_fchmod(int fd, mode_t mode);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_flock(int fd, int operation);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags);
int __real_link(const char* from, const char* to);
int __real_unlink(const char* path);
int __real_close(int fd);
char* __real_realpath(const char* path, char* resolved);
ssize_t __real_readlink(const char* path, char* buffer, size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

using testsupport::faults::t_state;

// True when this call is the one to fail (errno is set then). `fd` is the
// descriptor the call works on, or -1.
bool Fails(const char* name, int fd = -1) {
  // Example with `nth` 3: the first two armed calls pass through and the third fails. Later calls
  // keep counting but never fire again, since `calls` only grows past `nth`.
  auto& s = t_state;
  if (!s.armed) return false;
  ++s.report.calls;
  if (s.report.calls != s.nth) return false;
  s.report.fired = true;
  s.report.call = name;
  s.report.phase = s.phase;
  struct stat st {};
  // The real fstat is used, so this check is neither counted nor failed. An `fd` of -1 or a failed
  // fstat reports false.
  s.report.on_directory = fd >= 0 && __real_fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  // Only the firing call sets errno, so callers see exactly the planned error.
  errno = s.error;
  return true;
}

mode_t ModeOf(int flags, va_list args) {
  // A variadic mode_t arrives promoted to int, so it is read as int. It is read only when the
  // flags say a mode was passed: O_CREAT, or the whole O_TMPFILE mask, since O_TMPFILE shares bits
  // with O_DIRECTORY and a partial match must not count. Otherwise 0 is handed on, and the real
  // call does not use it.
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int))
                                                                    : 0;
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  // A failed open returns -1 without opening anything, so no descriptor is made.
  if (Fails("open")) return -1;
  return __real_open(path, flags, mode);
}

int __wrap_openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  if (Fails("openat")) return -1;
  return __real_openat(dir, path, flags, mode);
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  return Fails("read", fd) ? -1 : __real_read(fd, buffer, count);
}

ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset) {
  return Fails("pread", fd) ? -1 : __real_pread(fd, buffer, count, offset);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  if (Fails("write", fd)) return -1;
  // Fails runs first, so a write that returns 0 still counts as a call and can be the one that
  // fails.
  if (t_state.zero_writes) return 0;
  return __real_write(fd, buffer, count);
}

ssize_t __wrap_pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (Fails("pwrite", fd)) return -1;
  if (t_state.zero_writes) return 0;
  return __real_pwrite(fd, buffer, count, offset);
}

off_t __wrap_lseek(int fd, off_t offset, int whence) {
  return Fails("lseek", fd) ? -1 : __real_lseek(fd, offset, whence);
}

int __wrap_fstat(int fd, struct stat* st) { return Fails("fstat", fd) ? -1 : __real_fstat(fd, st); }

// Calls on paths pass no descriptor, so `on_directory` stays false when they fire.
int __wrap_stat(const char* path, struct stat* st) { return Fails("stat") ? -1 : __real_stat(path, st); }

int __wrap_lstat(const char* path, struct stat* st) { return Fails("lstat") ? -1 : __real_lstat(path, st); }

int __wrap_fstatat(int dir, const char* path, struct stat* st, int flags) {
  return Fails("fstatat") ? -1 : __real_fstatat(dir, path, st, flags);
}

int __wrap_fsync(int fd) { return Fails("fsync", fd) ? -1 : __real_fsync(fd); }

int __wrap_ftruncate(int fd, off_t length) {
  return Fails("ftruncate", fd) ? -1 : __real_ftruncate(fd, length);
}

int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
  return Fails("fallocate", fd) ? -1 : __real_fallocate(fd, mode, offset, length);
}

int __wrap_fchmod(int fd, mode_t mode) { return Fails("fchmod", fd) ? -1 : __real_fchmod(fd, mode); }

int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  return Fails("fchown", fd) ? -1 : __real_fchown(fd, owner, group);
}

int __wrap_flock(int fd, int operation) { return Fails("flock", fd) ? -1 : __real_flock(fd, operation); }

int __wrap_rename(const char* from, const char* to) { return Fails("rename") ? -1 : __real_rename(from, to); }

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  return Fails("renameat2") ? -1 : __real_renameat2(fromDir, from, toDir, to, flags);
}

int __wrap_link(const char* from, const char* to) { return Fails("link") ? -1 : __real_link(from, to); }

int __wrap_unlink(const char* path) { return Fails("unlink") ? -1 : __real_unlink(path); }

int __wrap_close(int fd) {
  // The descriptor is gone whatever close reports.
  const bool fails = Fails("close", fd);
  // This keeps the planned errno, which the real close may overwrite. When the call fires, the
  // descriptor is still released and the caller gets -1 with the planned error. Otherwise the real
  // result and errno pass through.
  const int saved = errno;
  const int result = __real_close(fd);
  if (!fails) return result;
  errno = saved;
  return -1;
}

char* __wrap_realpath(const char* path, char* resolved) {
  // realpath reports failure with nullptr instead of -1.
  return Fails("realpath") ? nullptr : __real_realpath(path, resolved);
}

ssize_t __wrap_readlink(const char* path, char* buffer, size_t size) {
  return Fails("readlink") ? -1 : __real_readlink(path, buffer, size);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)
