// Linux backend: the inotify adapter of the tree watcher. An inotify
// instance holding directory watches, and the tree watcher that runs the
// watch engine (watch_engine.h) over it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/linux/unix_io.h"
#include "platform/os/linux/watch_engine.h"
#include "platform/os/tree_watcher.h"

namespace zorvplatform::os::linux_backend {

// One inotify instance (non-blocking, close-on-exec) and its watches.
class WatchSet {
 public:
  static Result<WatchSet> Create();

  // Watches the entries of directory `path` (not its subdirectories'
  // entries): creation, deletion, renames, writes and attribute changes.
  // With `follow_link` false a symbolic link is refused; a path that is not a
  // directory fails with ENOTDIR. Watching a directory the set already
  // watches returns the same watch. Returns the watch, or -1 with `error` set.
  int AddDirectoryWatch(const std::string& path, bool follow_link, ErrorCode& error);
  void RemoveWatch(int watch);

  // True when events are queued; never blocks.
  bool IsReadable() const;
  // Appends every event queued now (reading until the queue is empty, at
  // most a few MiB at once). Returns 0 or a system error code.
  ErrorCode ReadEvents(std::vector<WatchEvent>& events);
  // Reads and drops every queued event.
  void DiscardEvents();

 private:
  explicit WatchSet(int fd) : fd_(fd) {}

  ScopedFd fd_;
  std::unique_ptr<char[]> buffer_;  // allocated by the first read
};

// The tree watcher of the Linux backend: the engine over one watch set.
class InotifyTreeWatcher final : public TreeWatcher {
 public:
  // A running watch on `root` (UTF-8 bytes).
  static Result<std::unique_ptr<InotifyTreeWatcher>> Start(const std::string& root, Scope scope);

  bool IsPending() const override;
  void Fetch(ChangeList& out) override;
  void Discard() override;
  bool TakeChangesLost() override;
  const TreeWatch& tree() const { return tree_; }

 private:
  class SystemBackend : public WatchBackend {
   public:
    explicit SystemBackend(WatchSet& set) : set_(set) {}
    int AddWatch(const std::string& path, bool is_root, ErrorCode& error) override;
    void RemoveWatch(int watch) override;
    ErrorCode List(const std::string& path, std::vector<ListedEntry>& entries) override;

   private:
    WatchSet& set_;
  };

  InotifyTreeWatcher(WatchSet set, std::string root, bool subtree);

  WatchSet set_;
  SystemBackend backend_;
  TreeWatch tree_;
  std::vector<WatchEvent> batch_;  // kept between fetches for its capacity
};

}  // namespace zorvplatform::os::linux_backend
