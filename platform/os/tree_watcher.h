// Change notification: the watchers that the change monitors delegate to.
//
// Two watchers, from cheap to rich:
// - DirectoryChangeSignal says only that something changed in one directory
//   (not its subdirectories): entries created, deleted or renamed, data
//   written, times or attributes changed. It keeps no list.
// - TreeWatcher watches a directory, alone or with its whole subtree, and
//   collects what changed as change records: an action code and the entry's
//   name relative to the watched directory, with "/" between components.
//
// Each backend fills both with what its system offers (one inotify instance
// per watcher on Linux; a change notification handle and a directory read
// with the subtree flag on Windows). Neither starts a thread and no member
// blocks. A watcher is for one thread at a time; two watchers share nothing,
// even on the same directory. Failures to start come back as the system
// error of error.h.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "libplatform/framework.h"
#include "platform/os/error.h"

namespace zorvplatform::os {

// The action codes of change records.
enum ChangeAction : unsigned long {
  kChangeAdded = 1,
  kChangeRemoved = 2,
  kChangeModified = 3,
  kChangeRenamedOldName = 4,  // always directly followed by its new name
  kChangeRenamedNewName = 5,
};

// One change record: the action code and the entry's name relative to the
// watched directory ("sub/a.txt").
using ChangeRecord = std::pair<unsigned long, CString>;
using ChangeList = std::vector<ChangeRecord>;

class DirectoryChangeSignal {
 public:
  // Watches `directory`. Fails with the system error when it cannot be
  // watched (missing, not a directory, not readable, a system limit met).
  static Result<std::unique_ptr<DirectoryChangeSignal>> Open(WStringView directory);

  virtual ~DirectoryChangeSignal() = default;
  // True once for any number of changes since the previous call, which it
  // consumes: the next call is false until something changes again. A
  // failure to learn counts as no change.
  virtual bool TakeChange() = 0;
};

class TreeWatcher {
 public:
  enum class Scope { Directory, Subtree };

  // Watches `root` (and with Scope::Subtree every directory below it, also
  // those that appear later). Fails with the system error when the root
  // cannot be watched or a system limit (such as a watch limit) is met while
  // watching its tree; subdirectories that vanish or may not be read on the
  // way are skipped.
  static Result<std::unique_ptr<TreeWatcher>> Start(WStringView root, Scope scope);

  virtual ~TreeWatcher() = default;
  // True when changes wait to be fetched; never blocks. It may also be true
  // while a change is known to be coming but not yet complete (Linux: the
  // first half of a rename), and Fetch then adds nothing.
  virtual bool IsPending() const = 0;
  // Appends the changes collected since the last fetch, in the order they
  // happened, and goes on watching. A batch that the system lost (its queue
  // or buffer overflowed) adds nothing.
  virtual void Fetch(ChangeList& out) = 0;
  // Drops the changes collected and not fetched, and goes on watching.
  virtual void Discard() = 0;
  // True once when changes were lost since the previous call, as far as
  // Fetch and Discard have learned: a batch the system dropped, or a
  // directory of the tree that is there but could not be watched (a system
  // limit, no access), also one met while starting. The caller's picture of
  // the tree may then be wrong and it should scan the tree again.
  virtual bool TakeChangesLost() = 0;
};

}  // namespace zorvplatform::os
