// Change monitors: polled objects that tell whether a directory or a file
// changed since the caller last asked, and richer ones that also say what
// changed. None of them starts a thread and no question ever blocks. Each
// object is for one thread at a time; two objects share nothing.
//
// Linux: the monitors rest on inotify, one instance per monitor (so the
// per-user limits on instances and watches apply). Windows: on the system's
// change notifications, whose records the change lists pass on as they come
// (docs/windows.md has the table of where they differ). Names in
// change lists are relative to the watched folder with "/" between
// components on both.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "libplatform/core.h"
#include "libplatform/time.h"

namespace zorvplatform {

// Watches one directory, not its subdirectories, for entries that are
// created, deleted or renamed and for entries whose data, times or
// attributes change.
class PLATFORM_API CDirectoryMonitor {
 public:
  // Throws CException with the system error code when `directory` cannot be
  // watched (missing, not a directory, not readable, watch limit reached).
  CDirectoryMonitor(const WCHAR* directory);  // NOLINT: implicit, as in the interface
  ~CDirectoryMonitor();
  CDirectoryMonitor(const CDirectoryMonitor&) = delete;
  CDirectoryMonitor& operator=(const CDirectoryMonitor&) = delete;

  // True once for any number of changes since the previous call; consumes
  // them, so the next call is false until something changes again.
  bool IsChangePending() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;  // the system's watch on the directory
};

// Watches one file: a CDirectoryMonitor on its folder filters the questions,
// and a change is a new last write time (a deleted file has the zero time, so
// deleting and creating it again are changes too). Not copyable.
class PLATFORM_API CFileChangeMonitor {
 public:
  // Every backslash of `file` becomes "/"; the folder is the text before the
  // last "/". Throws CException (ENOENT) for an empty path and for nothing
  // else: a folder that cannot be watched (or a bare name) leaves no filter,
  // and every question compares the times.
  CFileChangeMonitor(const WCHAR* file);  // NOLINT: implicit, as in the interface
  ~CFileChangeMonitor();
  CFileChangeMonitor(const CFileChangeMonitor&) = delete;
  CFileChangeMonitor& operator=(const CFileChangeMonitor&) = delete;

  // True once for each new last write time seen; never blocks or throws.
  bool IsChangePending() const;

 private:
  CDirectoryMonitor* m_monitor = nullptr;  // owned; null without a folder filter
  CString m_path;
  mutable CTimeStamp m_lastWrite;
};

// Watches a directory tree and collects what changed as (action, name) pairs:
// 1 added, 2 removed, 3 modified, 4 old name of a rename, 5 its new name;
// the name is relative to the directory. Subdirectories that appear are
// watched as they appear, and on Linux the entries they already hold are
// reported as added. A move out of the tree is a removal, a move into it an
// addition (Windows: so is a move between two folders of the tree). A
// rename over an existing name is only the pair 4, 5: the entry it replaced
// gets no removal (2). When the system's queue overflows, the changes of that
// batch are lost and the watch goes on; ChangesLost tells. Nothing throws.
class PLATFORM_API CDirectoryMonitorEx {
 public:
  // Stores the path unchanged; the monitor is stopped.
  CDirectoryMonitorEx(const WCHAR* directory);  // NOLINT: implicit, as in the interface
  // A copy has the same path. A copy of a watching monitor starts a watch of
  // its own (changes pending in the source stay there); a copy of a stopped
  // monitor is stopped. Assignment does the same after stopping the target.
  CDirectoryMonitorEx(const CDirectoryMonitorEx& other);
  // Stops this monitor, then copies as the copy constructor does.
  CDirectoryMonitorEx& operator=(const CDirectoryMonitorEx& other);
  ~CDirectoryMonitorEx();

  // (Re)starts the watch with fresh resources. False when the directory
  // cannot be watched or a system limit (such as the watch limit) is met
  // while watching its tree; the monitor is then stopped.
  bool StartWatch();
  // Stops the watch and drops what it had collected; does nothing when stopped.
  void StopWatch();
  // Discards every change collected and not fetched (the tree's watches are
  // kept up to date) and goes on watching. False when the monitor is stopped.
  bool ResumeWatch();
  // True when changes wait to be fetched; never blocks, changes nothing. It
  // is also true while the first half of a rename, read last, waits for its
  // second half; GetChanges may then return nothing until the next call.
  bool IsChangePending() const;
  // The changes collected since the last fetch, in the order they happened;
  // empty when none are pending or the monitor is stopped. Re-arms the watch.
  std::vector<std::pair<unsigned long, CString>> GetChanges();
  // The path exactly as the constructor received it.
  CString GetDirName() const;
  // True once when changes were lost since the previous call: the system's
  // queue overflowed (GetChanges dropped that batch), or a directory of the
  // tree that is there could not be watched (a system limit such as the
  // watch limit, or no access; also one met by StartWatch), so changes inside
  // it go unseen. A picture of the tree built from the change lists may then
  // be wrong: scan the tree again. Losses are learned as GetChanges and
  // ResumeWatch read the changes; a stopped monitor answers false.
  bool ChangesLost();

 private:
  friend class CFileChangeMonitorEx;

  struct Impl;

  CString m_directory;
  std::unique_ptr<Impl> m_impl;  // the system's watch; null while stopped
  bool m_subtree = true;
};

// Watches one file through a monitor on its folder and keeps the changes that
// name exactly that file (folder, "/" and name compared case-sensitively)
// until GetChanges takes them. A file without a folder, or whose folder
// cannot be watched, never reports a change. Not copyable.
class PLATFORM_API CFileChangeMonitorEx {
 public:
  // Every backslash of `file` becomes "/". Throws CException (ENOENT) for an
  // empty path and for nothing else.
  CFileChangeMonitorEx(const WCHAR* file);  // NOLINT: implicit, as in the interface
  ~CFileChangeMonitorEx();
  CFileChangeMonitorEx(const CFileChangeMonitorEx&) = delete;
  CFileChangeMonitorEx& operator=(const CFileChangeMonitorEx&) = delete;

  // Answers only from fresh changes of the folder: false at once when none
  // are pending. Otherwise fetches them, keeps those of the file, and is true
  // when the kept list (which may hold earlier changes) is not empty.
  bool IsChangePending();
  // Hands over the kept changes; the monitor's list is empty afterwards.
  std::vector<std::pair<unsigned long, CString>> GetChanges();
  // True once when changes of the folder were lost since the previous call
  // (as CDirectoryMonitorEx::ChangesLost says, learned by IsChangePending):
  // the file may have changed unseen.
  bool ChangesLost();

 private:
  CDirectoryMonitorEx* m_monitor = nullptr;  // owned; null only when it could not be made
  CString m_path;
  std::vector<std::pair<unsigned long, CString>> m_changes;
};

}  // namespace zorvplatform
