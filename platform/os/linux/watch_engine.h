// Linux backend: the engine of the tree watcher. It keeps one watch per
// directory of a tree and translates the watches' events into change records.
// It makes no system call itself: a WatchBackend adds and removes watches and
// lists directories (inotify and the directory reader in the backend, a fake
// file tree in the tests), so its rules are tested without a kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/tree_watcher.h"

namespace zorvplatform::os::linux_backend {

// What an event says, independent of the system's own bits.
enum WatchFlag : std::uint32_t {
  kWatchCreated = 0x001,
  kWatchDeleted = 0x002,
  kWatchModified = 0x004,    // data written
  kWatchAttributes = 0x008,  // times, permissions or link count changed
  kWatchMovedFrom = 0x010,
  kWatchMovedTo = 0x020,
  kWatchIsDirectory = 0x040,  // the entry named is a directory
  kWatchRemoved = 0x080,      // the watch itself is gone (directory deleted, unmounted, removed)
  kWatchOverflow = 0x100,     // the queue overflowed: events were lost (watch is -1)
};

// One queued event: the watch it came from, its flags, the cookie that ties
// the two halves of a rename, and the entry's name (UTF-8 bytes; empty for
// an event on the watched directory itself).
struct WatchEvent {
  int watch = -1;
  std::uint32_t flags = 0;
  std::uint32_t cookie = 0;
  std::string name;
};

// True for the errors that mean a watch cannot be had for want of a system
// resource (the per-user watch limit, memory, descriptors), as opposed to a
// directory that vanished or may not be read.
bool IsResourceLimit(ErrorCode error);
// True for the errors that mean the directory is no longer there (deleted,
// renamed, or replaced by something that is not a directory).
bool IsVanished(ErrorCode error);

// One entry of a listed directory.
struct ListedEntry {
  std::string name;
  bool is_directory = false;  // a real directory, not a link to one
};

// The system calls a TreeWatch makes; tests put a fake file tree behind it.
class WatchBackend {
 public:
  virtual ~WatchBackend() = default;
  // Watches directory `path`; only the root may be reached through a link.
  // Returns the watch, or -1 with `error` set.
  virtual int AddWatch(const std::string& path, bool is_root, ErrorCode& error) = 0;
  virtual void RemoveWatch(int watch) = 0;
  // Appends the entries of directory `path`; 0, or the system error when it
  // cannot be read.
  virtual ErrorCode List(const std::string& path, std::vector<ListedEntry>& entries) = 0;
};

// Keeps one watch for the root and, for a subtree watch, one for every
// directory below it, and turns their events into change records whose names
// are relative to the root with "/" between components.
//
// - A directory that appears gets its watch before it is listed, and what it
//   already holds is reported as added, so nothing created before the watch
//   took hold is lost; a creation that the listing already reported is not
//   reported again.
// - The halves of a rename are paired by cookie into 4 then 5, also when they
//   arrive in two batches: a first half at the very end of a batch is held
//   for the next one and becomes a removal (2) if it finds no partner there;
//   elsewhere a first half without a partner in its batch is a removal at
//   once. A second half without a first is an addition (1).
// - A renamed directory's watches carry its new path; a directory deleted or
//   moved out of the tree leaves no watch behind.
// - A directory renamed before its watch took hold (gone when its creation or
//   move-in is handled, or between its watch and its listing) is watched
//   under its new name when the rename pairs, and what it holds is reported
//   as added then, once; so is one below a renamed directory.
// - A batch that reports a queue overflow is dropped whole, and the watches
//   are rebuilt from the tree as it is now.
// - Changes count as lost (TakeLost) after an overflow and when a directory
//   that is there cannot be watched or listed (a system limit, no access).
class TreeWatch {
 public:
  TreeWatch(WatchBackend& backend, std::string root, bool subtree);
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  // Watches the tree. Returns 0, or the system error that prevents it: the
  // root's, or a resource limit (such as the watch limit) met on the way.
  // Subdirectories that vanish or may not be read are skipped.
  ErrorCode Start();
  // Appends the changes of one batch of events to `out`. False when the
  // batch reported an overflow: nothing is appended then.
  bool Translate(const std::vector<WatchEvent>& batch, ChangeList& out);
  // True while a rename's first half waits for the next batch.
  bool HasHeldRename() const { return !held_.empty(); }
  // True once when changes were lost since the previous call.
  bool TakeLost() { return std::exchange(lost_, false); }
  void NoteLost() { lost_ = true; }

  std::size_t WatchCount() const { return paths_.size(); }
  // The relative path a watch stands for; null for an unknown watch.
  const std::string* PathOf(int watch) const;

 private:
  struct HeldRename {
    std::uint32_t cookie;
    std::string path;
    bool is_directory;
  };
  using Scanned = std::set<std::pair<int, std::string>>;

  std::string Absolute(const std::string& path) const;
  int WatchAt(const std::string& path, ErrorCode& error);
  ErrorCode WatchBelow(const std::string& top, int top_watch, ChangeList* out);
  void WatchNew(const std::string& path, ChangeList& out);
  void Settle(const std::string& path, ChangeList& out);
  std::vector<std::string> UnsettledAt(const std::string& path) const;
  std::vector<std::pair<std::string, int>> Subtree(const std::string& path) const;
  void DropSubtree(const std::string& path);
  void MoveSubtree(const std::string& from, const std::string& to);
  void Forget(int watch);
  void Resync();

  WatchBackend& backend_;
  std::string root_;
  bool subtree_;
  std::unordered_map<int, std::string> paths_;  // watch -> relative path
  std::map<std::string, int> watches_;          // relative path -> watch
  std::vector<HeldRename> held_;
  Scanned scanned_now_;              // entries reported by listings during this batch
  Scanned scanned_recent_;           // ... during the previous batch
  std::set<std::string> unsettled_;  // directories whose watch did not take hold
  bool lost_ = false;
};

}  // namespace zorvplatform::os::linux_backend
