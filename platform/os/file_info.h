// Facts about files and the drives that hold them: the status and identity
// of a path or an open file, its write permission, the kind of file system
// a path lies on and the space left there.
//
// Names are the system's bytes (UTF-8 from NameToUtf8); failures come back
// as Status or Result<T> (error.h).
#pragma once

#include <cstdint>
#include <string>

#include "libplatform/framework.h"
#include "platform/os/error.h"

namespace zorvplatform::os {

// What tells one file from another on this system (two names of one file
// have the same identity).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  bool is_directory = false;
  bool is_regular = false;      // a plain file (reading it cannot block)
  bool is_link = false;         // only when links are not followed
  bool owner_writable = false;  // the owner may write it
  std::uint64_t size = 0;
  // Last write, in 100 ns ticks since 1601-01-01 UTC (clock.h): 0 for a time
  // before 1601, kMaxTimeStamp for one after the last time stamp.
  std::uint64_t write_ticks = 0;
  FileIdentity identity;
  bool linked = true;  // false once every name of the file is gone
};

// Status of what `path` names; a symbolic link is followed unless
// `follow_links` is false.
Result<FileStatus> PathStatus(const std::string& path, bool follow_links = true);
// Status of an open file.
Result<FileStatus> HandleStatus(FileHandle handle);

// Read-only means "nobody may write": false takes every write permission
// away, true gives the owner write permission back.
Status SetWritable(const std::string& path, bool writable);

// ---- drives

enum class FileSystemKind { Unknown, Fixed, Removable, Network, CdRom, RamDisk };

// The kind of the mounted file system that holds the absolute `path`, found
// through its nearest existing ancestor (missing, unreadable or looping
// components are stripped from the end). Unknown when `path` is not
// absolute or the system cannot tell.
FileSystemKind FileSystemKindOf(const std::string& path);

// Bytes that an unprivileged caller may still use on the file system that
// holds `path` (which must exist); saturates below ~0.
Result<std::uint64_t> FreeBytesAvailable(const std::string& path);

}  // namespace zorvplatform::os
