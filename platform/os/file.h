// Files: opening with share modes, reading and writing through an opaque
// FileHandle, removing and renaming, replacing a file's content atomically,
// lock files, and the C streams of text files.
//
// Names are the system's bytes (UTF-8 from NameToUtf8). Every call reports
// failure as a Status or Result<T> (error.h) and never through a global
// error variable. Handles are not inherited by child programs. A handle
// belongs to whoever opened it until CloseFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "libplatform/framework.h"
#include "platform/os/error.h"
#include "platform/os/file_info.h"

namespace zorvplatform::os {

// ---- opening with share modes

enum class Access { Read, Write, ReadWrite };
// What the opener lets others do at the same time: anything, read only, or
// nothing.
enum class Sharing { None, DenyWrite, Exclusive };

struct OpenRequest {
  Access access = Access::Read;
  Sharing sharing = Sharing::None;
  bool create = false;    // create the file when it is missing
  bool truncate = false;  // empty the file, once no other opener can object
};

// Opens a file (never a directory: kErrorIsDirectory) with the sharing
// asked for. An open that conflicts with another opener's sharing fails at
// once with kErrorWouldBlock (a sharing violation); callers retry.
// Linux: sharing holds among the library's users only (flock).
Result<FileHandle> OpenShared(const std::string& path, const OpenRequest& request);

// True when `handle` may name an open file (it is not kNoFile or another
// value no open ever gives).
bool IsOpenHandle(FileHandle handle);

// ---- reading and writing

// Reads until `count` bytes are read or the file ends; the count read.
Result<std::size_t> ReadFull(FileHandle handle, void* buffer, std::size_t count);
// One read of at most `count` bytes; 0 at the end of the file.
Result<std::size_t> ReadSome(FileHandle handle, void* buffer, std::size_t count);
// Writes all `count` bytes. A system that keeps taking nothing (a write
// that returns 0 again and again) fails with kErrorIo after a few tries.
Status WriteFull(FileHandle handle, const void* buffer, std::size_t count);

enum class SeekFrom { Begin, Current, End };
// Moves the position; the new position from the start. A position before
// the start fails with kErrorInvalidArgument.
Result<std::uint64_t> SeekFile(FileHandle handle, std::int64_t offset, SeekFrom from);
Result<std::uint64_t> FileLength(FileHandle handle);
// Cuts or extends the file; the position stays where it was.
Status SetFileLength(FileHandle handle, std::uint64_t length);
// Makes what was written last through power loss.
Status FlushFile(FileHandle handle);
// Closes the handle. The handle is gone whatever the result says; a failure
// reports that written data may not have reached the file.
Status CloseFile(FileHandle handle);

// ---- names

// Removes a name that is not a directory (kErrorIsDirectory); a symbolic
// link itself goes, never what it points to.
Status RemoveFile(const std::string& path);
// RemoveFile, also of a file whose read-only state alone keeps it from going
// (Windows' read-only attribute, which goes first and comes back when the
// removal fails all the same). A symbolic link's target is not touched.
// Linux: RemoveFile, since a file's permissions do not guard its name.
Status RemoveFileEvenIfReadOnly(const std::string& path);
// Renames, replacing an existing `to` (that is not a directory).
Status RenameFile(const std::string& from, const std::string& to);
// Renames `from` (a file or a directory) to `to`, never replacing: an
// existing `to` fails with kErrorExists and is left alone.
Status MoveNoReplace(const std::string& from, const std::string& to);
// True when `path` names the open file `handle` now (a saver may have put
// a new file in its place since it was opened).
bool IsOpenFileAt(FileHandle handle, const std::string& path);

// ---- writing whole files safely

// Replaces the content of the file open as `handle` at `path` with `count`
// bytes, so that the path names the old or the new content whatever happens:
// the bytes go to a new, locked file in the same folder with the old file's
// permissions, owner and group, which is flushed and renamed over the path;
// then the folder is flushed. A symbolic link is followed, so the link stays
// and its target is replaced.
//
// When no such file can be made (the folder lets no file be created, or
// may not be read for its flush, or the caller may not give the new file
// the old owner and group), the open file is rewritten in place instead:
// the room for the new content is reserved first, then the bytes are
// written over the old ones, flushed and the file cut to length; a failure
// on the way writes the old content back.
//
// A failure reports that the path still names the old content, with one
// exception: when the folder cannot be flushed after the rename (the new
// content is in place, but a crash could bring the old file back). A file
// system that cannot flush a folder at all counts as success. After a
// failure nothing of the new file is left, unless removing it failed too.
Status ReplaceFileContent(FileHandle handle, const std::string& path, const void* data, std::size_t count);

// A file being made for a path that has none: written beside it and put in
// place complete, so that a reader of the path sees no file or the whole
// content. Moves, but is not copied; a file never put in place is removed
// on destruction.
class NewFile {
 public:
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  ~NewFile();

  struct State;

 private:
  friend Result<NewFile> CreateNewFile(const std::string& path);
  friend Status CommitNewFile(NewFile& file, const void* data, std::size_t count);
  explicit NewFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts a new file for `path`: an empty, locked file in the same folder
// that no reader of `path` sees yet. Fails as creating `path` would (a
// missing folder, no right to create a file there).
Result<NewFile> CreateNewFile(const std::string& path);
// Writes `count` bytes into the new file, flushes it and puts it in place
// at its path without replacing anything, then flushes the folder. Fails
// with kErrorExists, changing nothing, when a file appeared at the path
// meanwhile. A failure reports that the path still names no file, except
// when the folder cannot be flushed after the file was put in place (a
// file system that cannot flush a folder at all counts as success).
Status CommitNewFile(NewFile& file, const void* data, std::size_t count);

// ---- lock files

// A lock file this process holds.
struct HeldLockFile {
  FileHandle handle = kNoFile;
  FileIdentity identity;
};

// Takes the exclusive lock of the lock file `path` (created when missing) in
// one attempt: kErrorWouldBlock when another opener holds it, another error
// when it cannot be had at all (a symbolic link at `path` is refused). A
// lock file that its holder deleted while we opened it is never held: the
// attempt repeats on what the path names now. A failed attempt leaves no
// lock file that it created, unless removing it failed too.
Result<HeldLockFile> TryLockFile(const std::string& path);
// Deletes the lock file (when `path` still names the held file) and then
// lets the lock go. Never fails; a lock file that cannot be deleted stays.
void ReleaseLockFile(const std::string& path, const HeldLockFile& lock);

// ---- text streams

enum class TextOpen { Read, Write, Append };

// Opens a UTF-8 text file as a C stream, without share modes, as the
// system's C runtime opens text: Read needs an existing file, Write creates
// the file or empties it, Append creates it or keeps it and writes at its
// end. A file that is new or empty when it is opened for writing or
// appending gets a UTF-8 byte-order mark first; an existing file opened for
// reading or appending takes its encoding from its mark (UTF-8 or UTF-16
// little endian), UTF-8 without one. Line ends are CR LF in the file and
// "\n" in the stream. What the stream exchanges is the system's own: UTF-8
// bytes on Linux, UTF-16 units (the wide functions) on Windows. Null on
// failure, which leaves an existing file as it was where the system allows.
std::FILE* OpenTextStream(const std::string& path, TextOpen mode);
// The next UTF-16 unit of a text stream (of a surrogate pair, the high one
// first); 0xFFFF at the end of the stream or on a read error.
char16_t ReadTextUnit(std::FILE* stream);
// Closes a text stream; false when text written to it may not have reached
// the file (a failed write earlier, or a failed final flush).
bool CloseTextStream(std::FILE* stream);

}  // namespace zorvplatform::os
