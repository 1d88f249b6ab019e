// The engine behind the monitors with change lists: one watch per directory
// of a tree, and the translation of the watches' events into change records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libplatform/framework.h"
#include "platform/os/os_monitor.h"

namespace zorvplatform::monitor_detail {

using ChangeList = std::vector<std::pair<unsigned long, CString>>;

// The file action codes of a change record.
enum Action : unsigned long {
  kAdded = 1,
  kRemoved = 2,
  kModified = 3,
  kRenamedOldName = 4,
  kRenamedNewName = 5,
};

// The system calls a TreeWatch makes; tests put a fake file tree behind it.
class WatchBackend {
 public:
  virtual ~WatchBackend() = default;
  // Watches directory `path`; only the root may be reached through a link.
  // Returns the watch, or -1 with `error` set.
  virtual int AddWatch(const std::string& path, bool is_root, int& error) = 0;
  virtual void RemoveWatch(int watch) = 0;
  virtual bool List(const std::string& path, std::vector<os::DirectoryEntry>& entries) = 0;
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
// - A batch that reports a queue overflow is dropped whole, and the watches
//   are rebuilt from the tree as it is now.
class TreeWatch {
 public:
  TreeWatch(WatchBackend& backend, std::string root, bool subtree);
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  // Watches the tree. Returns 0, or the system error that prevents it: the
  // root's, or a resource limit (such as the watch limit) met on the way.
  // Subdirectories that vanish or may not be read are skipped.
  int Start();
  // Appends the changes of one batch of events to `out`. False when the
  // batch reported an overflow: nothing is appended then.
  bool Translate(const std::vector<os::WatchEvent>& batch, ChangeList& out);
  // True while a rename's first half waits for the next batch.
  bool HasHeldRename() const { return !held_.empty(); }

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
  int WatchAt(const std::string& path, int& error);
  int WatchBelow(const std::string& top, int top_watch, ChangeList* out);
  void WatchNew(const std::string& path, ChangeList& out);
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
  Scanned scanned_now_;     // entries reported by listings during this batch
  Scanned scanned_recent_;  // ... during the previous batch
};

// A TreeWatch on a real watch set.
class DirectoryWatcher {
 public:
  // A running watch on `root`; null with `error` set when it cannot start.
  static std::unique_ptr<DirectoryWatcher> Start(const std::string& root, bool subtree, int& error);
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  // True when events are queued or a rename's first half is held; never blocks.
  bool IsPending() const;
  // Appends every change queued now, batch after batch while more arrive;
  // stops after a batch that overflowed.
  void Fetch(ChangeList& out);
  const TreeWatch& tree() const { return tree_; }

 private:
  class SystemBackend : public WatchBackend {
   public:
    explicit SystemBackend(int set) : set_(set) {}
    int AddWatch(const std::string& path, bool is_root, int& error) override;
    void RemoveWatch(int watch) override;
    bool List(const std::string& path, std::vector<os::DirectoryEntry>& entries) override;

   private:
    int set_;
  };

  DirectoryWatcher(int set, std::string root, bool subtree);

  int set_;
  SystemBackend backend_;
  TreeWatch tree_;
};

}  // namespace zorvplatform::monitor_detail
