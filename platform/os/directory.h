// Directories: reading entries, making and removing directories, and the
// current directory.
//
// Names are the system's bytes (UTF-8 from NameToUtf8); failures come back
// as Status or Result<T> (error.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/os/error.h"
#include "platform/os/file_info.h"

namespace zorvplatform::os {

// One entry of a directory: its name (never "." or "..") and whether it is
// a directory. Symbolic links, also to directories, count as
// non-directories.
struct DirectoryEntry {
  std::string_view name;  // valid until the next call of Next
  bool is_directory = false;
};

// Reads one directory's entries in the system's order. A reader that could
// not be opened, or has failed, yields nothing. Moves, but is not copied;
// closes on destruction.
class DirectoryReader {
 public:
  DirectoryReader();
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;
  DirectoryReader(DirectoryReader&& other) noexcept;
  DirectoryReader& operator=(DirectoryReader&& other) noexcept;

  // Opens `path`, following a symbolic link there.
  Status Open(const std::string& path);
  // Opens the subdirectory `name` of `parent` without following a symbolic
  // link, so a walk never leaves the tree it started in.
  Status OpenChild(const DirectoryReader& parent, std::string_view name);
  bool IsOpen() const;
  // The next entry; false at the end or on a read error. The memory for
  // reading is given back then; the directory stays open for OpenChild and
  // EntryStatus until Close.
  bool Next(DirectoryEntry& entry);
  // Status of entry `name` of this directory; a symbolic link is followed
  // when `follow_links` is true.
  Result<FileStatus> EntryStatus(std::string_view name, bool follow_links = true) const;
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Makes one directory (its parent must exist).
Status MakeDirectory(const std::string& path);
// Removes an empty directory.
Status RemoveEmptyDirectory(const std::string& path);
// The process's current directory.
Result<std::string> CurrentDirectory();

}  // namespace zorvplatform::os
