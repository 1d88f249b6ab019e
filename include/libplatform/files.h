// File and directory operations, text files, CFileSearch and CFileLock.
//
// Paths are zero-terminated 16-bit text; "/" is the only separator the
// functions look at on Linux (Windows: "\" and "/", and walks report "\"),
// and nothing is normalised (case, ".", ".."). Names cross
// to the system losslessly (NameToUtf8), so every name a walk reports can be
// handed back. None of the functions throws (CFileLock's constructor aside);
// each reports failure through its result and sets no error code.
#pragma once

#include <cstdio>
#include <exception>
#include <memory>

#include "libplatform/core.h"

namespace zorvplatform {

// ---------------------------------------------------------------------------
// Files and directories

// True when the path names an existing file or directory (symbolic links are
// followed). Trailing separators are cut first, so "dir/" and "file.txt/" are
// tested as "dir" and "file.txt"; a path of separators only is the root "/".
// "//server/share/" is tested as given. False for null or empty.
PLATFORM_API bool FileExists(const WCHAR* path);
// True when the path has exactly the form "//server/share", optionally with
// trailing separators (doubled separators inside count as one).
PLATFORM_API bool IsPathUNCShare(const WCHAR* path);
// True when the path exists and is a directory; one trailing separator is
// ignored.
PLATFORM_API bool DirectoryExists(const WCHAR* path);
// Renames `from` to `to` (files and directories); false when `to` exists or
// the rename fails.
PLATFORM_API bool FileMove(const WCHAR* from, const WCHAR* to);
// Deletes a file, read-only or not (deleting a name needs no write permission
// on the file on Linux). A directory is not deleted; failures are ignored.
PLATFORM_API void FileDelete(const WCHAR* path);
// Deletes every file and subdirectory below `dir`, post-order, then `dir`.
// A file that cannot be deleted ends the walk (later entries stay); `dir` is
// still removed when it is empty. A symbolic link is unlinked, never followed:
// `dir` naming a link removes the link alone. Always returns 1.
PLATFORM_API int DeleteDirectory(const CString& dir);
// Size in bytes of the file the path names; 0 for a directory, a null or
// empty path, or when the file cannot be examined.
PLATFORM_API unsigned long long FileSize(const WCHAR* path);
// Creates every missing directory of the path, parents first. A trailing
// separator creates the ancestors only ("a/b/" creates "a" and "a/b").
// Failures are ignored.
PLATFORM_API void CreatePath(const WCHAR* path);
// 1 when the directory holds no file (subdirectories do not count, hidden
// files do) or does not exist; 0 when it holds at least one file.
PLATFORM_API int IsDirectoryEmpty(const WCHAR* path);
// Gives the owner write permission back (read-only on Linux means "no write
// permission bit"). Nothing happens for a path that does not exist; failures
// are ignored.
PLATFORM_API void FileMakeWriteable(const WCHAR* path);
// Makes the file read-only: clears every write permission bit. Nothing
// happens for a path that does not exist; failures are ignored.
PLATFORM_API void FileMakeReadOnly(const WCHAR* path);
// Last write time of the path (following a symbolic link) as 100 ns ticks
// since 1601-01-01 UTC. When the last component holds "*" or "?", the time of
// the first entry in the directory's order whose name matches (a link whose
// target is gone gives its own). Both halves 0 when nothing is found.
PLATFORM_API FILETIME GetLastModificationTime(const WCHAR* path);
// True when the file object holds an open descriptor.
PLATFORM_API bool IsValidFile(const CFile& file);

// ---------------------------------------------------------------------------
// UTF-8 text files as C streams.
//
// The streams carry UTF-8 bytes for the caller's stdio calls (fgets, fputs,
// fprintf ...). On disk a text file is UTF-8 with a byte-order mark and CR LF
// line ends: a file that is new or empty when opened for writing or appending
// gets the mark first, and every "\n" written becomes CR LF. Reading skips
// the mark, turns CR LF into "\n" (a lone LF stays) and reads a file marked
// UTF-16LE as UTF-8 text; appending to a UTF-16LE file writes UTF-16LE.
// `bufferSize` other than 0 asks for full buffering of that many bytes.
// The open functions give null on failure, leaving the file as it was (a
// file they created is removed again): CreateTextFileForWrite gives up an
// existing file's content only once the new mark is written over it. The
// caller owns the stream and closes it with CloseTextFile, which tells
// whether the text reached the file. Descriptors are close-on-exec; no share
// locks are taken.
PLATFORM_API FILE* OpenTextFileForRead(const CString& path, unsigned int bufferSize);
// Creates the file, or empties an existing one, and writes the byte-order
// mark: a stream for writing text, or null (see above for the rules of all
// three).
PLATFORM_API FILE* CreateTextFileForWrite(const CString& path, unsigned int bufferSize);
// Opens the file for appending text, creating it when missing; the mark is
// written only into a new or empty file. Null on failure.
PLATFORM_API FILE* OpenTextFileForAppend(const CString& path, unsigned int bufferSize);
// The next UTF-16 unit of the stream: a character beyond U+FFFF comes as its
// two surrogates over two calls; a byte that is not valid UTF-8 gives U+FFFD.
// 0xFFFF (WEOF) at the end, on error and for a null stream. One stream must
// not be read from two threads at once.
PLATFORM_API char16_t ReadUtf16CharFromTextFile(FILE* file);
// Closes the stream: true when everything written through it reached the
// file, false when a write, the final flush or the close failed (the text
// may then be cut short) and for a null stream.
PLATFORM_API bool CloseTextFile(FILE* file);

// ---------------------------------------------------------------------------
// CFileSearch: walks a directory, optionally its whole tree.
//
// Within a directory every file whose name matches the pattern is reported
// first (OnFile, with the full path), then each subdirectory is walked and,
// after its contents, reported (OnDirectory, recursive walks only; the
// starting directory never is). "." and ".." are skipped. A true answer from
// a callback stops the whole walk; an exception from a callback ends it too
// and is swallowed. FindFile never throws.
//
// Patterns: "*" matches any run of characters, "?" one character, anything
// else itself (case-sensitive, as Linux names are); "*.*" matches every name.
// Linux: a symbolic link is reported as a file and never followed, so a walk
// stays in its tree and a link cycle cannot hang it. The starting directory
// itself may be a link. A null or empty directory is the current directory.
// Stateless: one object may serve several walks at once on different threads.
class PLATFORM_API CFileSearch {
 public:
  // What a walk reports to: each matching file (OnFile) and, in recursive
  // walks, each subdirectory after its contents (OnDirectory), by full path.
  class IFsCallback {
   public:
    // A matching file, by full path. True stops the walk.
    virtual bool OnFile(const WCHAR* path) = 0;
    // A subdirectory of a recursive walk, by full path, reported after its
    // contents. True stops the walk.
    virtual bool OnDirectory(const WCHAR* path) = 0;
  };

  CFileSearch() = default;
  CFileSearch(const CFileSearch&) = default;
  // The object holds no state: assignment changes nothing.
  CFileSearch& operator=(const CFileSearch&) { return *this; }
  CFileSearch& operator=(CFileSearch&&) { return *this; }

  // Does nothing for a null or empty pattern or a null callback. The callback
  // is borrowed for the call; paths passed to it live until it returns.
  void FindFile(const WCHAR* directory, const WCHAR* pattern, IFsCallback* callback, bool recursive);
};

// ---------------------------------------------------------------------------
// CFileLock: exclusive use of a path across processes and threads, through
// the lock file path + ".lck" (plain concatenation; created when missing).
//
// The constructor takes the lock or throws CFileLock::failure: code 1 when
// someone else holds it and `wait` is false; code 0 for any other failure,
// among them a lock still held after 200 attempts 10 ms apart. The destructor
// deletes the lock file and releases the lock. A lock file left behind by a
// holder that ended without releasing does not block.
// Linux: the lock is an flock on the lock file, advisory among users of this
// scheme; a taker that finds the file it locked already deleted starts again.
class PLATFORM_API CFileLock {
 public:
  // What the constructor throws: code 1 when someone else holds the lock
  // and the caller would not wait, 0 for any other failure.
  struct PLATFORM_API failure : std::exception {
    explicit failure(int code) : code(code) {}   // a failure with that code
    const char* what() const noexcept override;  // "Unknown exception"
    int code;                                    // 1 held by someone else, 0 any other failure
  };

  // Takes the lock on `path` + ".lck", waiting for another holder when
  // `wait` is true; throws failure when it cannot.
  CFileLock(const WCHAR* path, bool wait);
  ~CFileLock();
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace zorvplatform
