// The operating-system layer for the file functions, directory walks, text
// streams and lock files. Names are UTF-8 bytes; errors are system error
// codes (0 for success). Every descriptor is opened close-on-exec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zorvplatform::os {

// ---- status

struct PathStatus {
  bool is_directory = false;
  bool is_link = false;         // only from LinkStatus
  bool owner_writable = false;  // the owner's write permission bit
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;  // since 1970-01-01 UTC
  std::uint32_t mtime_nanoseconds = 0;
};

// Status of what `path` names, following symbolic links.
int PathStatusOf(const std::string& path, PathStatus& status);
// Status of `path` itself (a symbolic link is not followed).
int LinkStatus(const std::string& path, PathStatus& status);
// Sets or clears every write permission bit; setting gives the owner's bit only.
int SetWritable(const std::string& path, bool writable);

// ---- names

// Renames `from` to `to`; an existing `to` fails with EEXIST and is left alone.
int MoveNoReplace(const std::string& from, const std::string& to);
int MakeDirectory(const std::string& path);
int RemoveDirectory(const std::string& path);
// The process's current directory; empty when it cannot be had.
std::string CurrentDirectory();

// ---- directories

// One entry of a directory: its name (without "." and "..") and whether it is
// a directory. Symbolic links, also to directories, count as non-directories.
struct DirectoryEntry {
  std::string_view name;  // valid until the next call to Next
  bool is_directory = false;
};

// Reads one directory with getdents64 (what readdir does, without the C
// library's extra status calls per directory). Entries come in the system's order; a reader that could
// not be opened (or has failed) yields nothing. Not copyable; closes on
// destruction.
class DirectoryReader {
 public:
  DirectoryReader() = default;
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  DirectoryReader(DirectoryReader&& other) noexcept;
  DirectoryReader& operator=(DirectoryReader&& other) noexcept;

  // Opens `path`, following a symbolic link there. 0 or an error code.
  int Open(const std::string& path);
  // Opens the subdirectory `name` of `parent` without following a symbolic
  // link, so a walk never leaves the tree it started in.
  int OpenChild(const DirectoryReader& parent, std::string_view name);
  bool IsOpen() const { return fd_ >= 0; }
  // The next entry; false at the end or on a read error (the read buffer is
  // released then; the directory stays open for OpenChild and EntryStatus).
  bool Next(DirectoryEntry& entry);
  // Status of entry `name` of this directory; a symbolic link is followed
  // when `follow` is true.
  int EntryStatus(std::string_view name, PathStatus& status, bool follow = true) const;
  void Close();

 private:
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // getdents64 records
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
};

// ---- lock files

// Takes the exclusive lock of the lock file `path` (created when missing) in
// one attempt. Returns 0 with `fd` set, EWOULDBLOCK when another open holds
// the lock, or another error code. A file that its holder deleted while we
// waited for it is never held: the attempt repeats on the file that the path
// names now.
int TryLockFile(const std::string& path, int& fd);
// Deletes the lock file (when `path` still names the file of `fd`) and then
// closes `fd`, which releases the lock. Never fails.
void ReleaseLockFile(const std::string& path, int fd);

// ---- text streams

// What a C stream built on StreamFunctions asks of its owner. Each returns
// what the C library's cookie functions return (-1 with errno-free failure).
class StreamFunctions {
 public:
  virtual ~StreamFunctions() = default;
  virtual long Read(char* buffer, std::size_t size) = 0;         // bytes, 0 at end, -1 error
  virtual long Write(const char* buffer, std::size_t size) = 0;  // bytes taken, -1 error
  // Moves to `offset` from 0 (start), 1 (current) or 2 (end); false when the
  // stream cannot.
  virtual bool Seek(std::int64_t& offset, int whence) = 0;
  virtual int Close() = 0;  // 0 or -1
};

// A C stream over `functions`, which it owns and deletes when it is closed.
// `mode` is the fopen mode ("r", "w", "a"). Null on failure (`functions` is
// then closed and deleted).
std::FILE* OpenFunctionStream(std::unique_ptr<StreamFunctions> functions, const char* mode);

enum class TextOpen { Read, Write, Append };
// Opens a text file's descriptor without share locks, as text streams do:
// Read needs an existing file, Write creates or truncates, Append creates or
// keeps and writes at the end. -1 with `error` set on failure.
int OpenTextDescriptor(const std::string& path, TextOpen mode, int& error);
// Reads at most `size` bytes; -1 on error.
long ReadSome(int fd, void* buffer, std::size_t size);

}  // namespace zorvplatform::os
