// The steps of writing whole files that differ between systems.
//
// ReplaceFileContent and the NewFile life cycle (file.h) are one policy,
// written once in write_policy.cpp: the temporary name and its retries, the
// fill and flush, the rename over the old file, the in-place fallback with
// its reserve and restore, and the new file put in place. It reaches the
// system only through WriteHooks, which each backend implements with a few
// calls of its own. Tests may put other hooks in their place to fail any
// step of any write path on either system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "libplatform/framework.h"
#include "platform/os/error.h"

namespace zorvplatform::os {

// What a replacement must keep of the file it replaces, in the system's
// own terms.
struct ReplacedFile {
  std::uint64_t size = 0;
  // The content may only change in place (Windows: a read-only file, which
  // a writable new file must not replace).
  bool in_place_only = false;
  // Linux: the owner, group and permission bits. Windows: the attributes
  // the new file is created with (`mode`).
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

class WriteHooks {
 public:
  virtual ~WriteHooks() = default;

  // What the open file to be replaced is (its size, what must be kept).
  virtual Result<ReplacedFile> InspectReplaced(FileHandle handle) const = 0;
  // The final path of `path` with every symbolic link followed, for
  // replacing what it names; `path` itself when that cannot be had.
  virtual std::string ResolveLinks(const std::string& path) const = 0;
  // Where a new file for `path` goes: the end of the links it names, even
  // dangling ones. Fails as creating `path` would for a name the system
  // could never put in place.
  virtual Result<std::string> ResolveLinksForCreate(const std::string& path) const = 0;
  // True for errors that mean "not allowed here" rather than "went wrong":
  // the policy then rewrites the file in place.
  virtual bool IsRefusal(ErrorCode error) const = 0;

  // A handle to flush the folder through after a rename (kNoFile where
  // renames are written through). "" is the current folder.
  virtual Result<FileHandle> OpenFolder(const std::string& folder) const = 0;
  // Makes what the folder lists last; a file system that cannot flush a
  // folder at all counts as success.
  virtual Status FlushFolder(FileHandle folder) const = 0;

  // Creates `path`, failing with kErrorExists when it is taken. The file is
  // kept from other readers while it is made; with `replaced`, it is made
  // for replacing that file, otherwise as a plain create would make it.
  virtual Result<FileHandle> CreateExclusive(const std::string& path, const ReplacedFile* replaced) const = 0;
  // Gives the new file what it must keep of the replaced one.
  virtual Status KeepOwner(FileHandle file, const ReplacedFile& replaced) const = 0;

  // Reads up to `count` bytes at `offset` (fewer only at the end); writes
  // all `count` bytes at `offset`. Neither moves the file position.
  virtual Result<std::size_t> ReadAt(FileHandle file, void* data, std::size_t count,
                                     std::uint64_t offset) const = 0;
  virtual Status WriteAt(FileHandle file, const void* data, std::size_t count,
                         std::uint64_t offset) const = 0;
  // Reserves room for `length` bytes without changing the length: false
  // when the file system cannot (the caller writes past the end instead).
  virtual Result<bool> Reserve(FileHandle file, std::uint64_t length) const = 0;
  virtual Status SetLength(FileHandle file, std::uint64_t length) const = 0;
  virtual Status Flush(FileHandle file) const = 0;
  // Closes a handle these hooks gave (kNoFile is ignored).
  virtual void Close(FileHandle file) const = 0;
  // Removes a file these hooks created.
  virtual void Remove(const std::string& path) const = 0;

  // Renames the open file `file` at `from` over `to`: true when done, false
  // when the system will not replace `to` this way (Windows: a file held
  // open), so that the policy rewrites it in place.
  virtual Result<bool> RenameOver(FileHandle file, const std::string& from, const std::string& to) const = 0;
  // Renames `from` to `to` without replacing anything (kErrorExists): the
  // layer's MoveNoReplace, which every system has.
  virtual Status PlaceNew(const std::string& from, const std::string& to) const;
};

// The backend's hooks.
const WriteHooks& SystemWriteHooks();

// Puts `hooks` in place of the backend's for every write that starts after
// it (null: the backend's again), and returns the hooks it replaced. For
// tests; not for use while another thread writes.
const WriteHooks* SetWriteHooksForTesting(const WriteHooks* hooks);

}  // namespace zorvplatform::os
