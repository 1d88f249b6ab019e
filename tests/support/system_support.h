// Test helpers for what the tests ask of the system directly (links, the
// current directory, write times, loading a library), with one implementation
// per system in tests/support/<backend>/.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// Makes a symbolic link at `link` to `target` (absolute, or relative to the
// link's folder). False where this process may not make links (Windows
// without the privilege) or the system does not report them as links (Wine).
bool MakeSymlink(const std::string& target, const std::string& link);
// Whether `path` itself is a symbolic link.
bool IsSymlink(const std::string& path);
// Makes the directory `path` (its parent must exist).
bool MakeDirectory(const std::string& path);
// Sets the last write time of `path` itself (a link is not followed).
bool SetWriteTime(const std::string& path, std::int64_t seconds, long nanoseconds);
// Makes or truncates `path` to `length` bytes (sparse where the system can).
bool SetLength(const std::string& path, std::uint64_t length);
// Whether the owner may write `path` (its read-only attribute on Windows).
bool OwnerCanWrite(const std::string& path);
// What a file's replacement must keep of it, as text to compare: owner,
// group and permission bits on Linux, the attributes on Windows; empty when
// `path` names nothing.
std::string OwnerAndMode(const std::string& path);
// The absolute, canonical form of an existing `path`, as the system spells
// it (a drive letter and "\" on Windows).
std::string FullPath(const std::string& path);
// The running program's path, as the system reports it.
std::string SelfPath();
unsigned long SelfProcessId();
// Creates `path` only if nothing is there: 0 made, 1 already there, -1 any
// other failure.
int CreateExclusive(const std::string& path);
bool RemoveFileAt(const std::string& path);
// The system error codes of failures that tests provoke, as this system
// reports them (errno values on Linux, GetLastError() values on Windows).
struct SystemErrorCodes {
  int missing;          // an existing folder's entry that does not exist
  int not_a_directory;  // a file where a directory is expected
  int empty_path;       // the empty path
};
const SystemErrorCodes& SystemErrors();
// How many new entries, with names of `name_length` characters, the change
// monitor's system must be told about while nobody reads for changes to be
// lost: one more than the event queue holds on Linux (0 when the limit is
// unknown or too large to test), enough to overflow the monitor's buffer on
// Windows.
long CreationsThatOverflowAMonitor(std::size_t name_length);
// Leaves the superuser's rights for good (in a child process): true when the
// process is unprivileged afterwards. Windows has nothing to leave.
bool LeaveSuperuser();

// Makes the current directory `path` for a scope.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path);
  ~ScopedCurrentDirectory();
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// A library loaded at run time for a scope.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace testsupport

// Makes a symbolic link or skips the test where this process may not make
// links.
#define MAKE_SYMLINK_OR_SKIP(target, link)                                                    \
  do {                                                                                        \
    if (!::testsupport::MakeSymlink(target, link))                                            \
      GTEST_SKIP() << "no symbolic links here (Windows needs a privilege for them; Wine does" \
                      " not report them as links)";                                           \
  } while (0)
