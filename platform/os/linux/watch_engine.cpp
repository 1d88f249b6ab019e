// Linux backend: one watch per directory of a tree, and the translation of
// its events into change records.
#include "platform/os/linux/watch_engine.h"

#include <algorithm>
#include <cerrno>

namespace zorvplatform::os::linux_backend {

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

void Emit(ChangeList& out, unsigned long action, const std::string& path) {
  out.emplace_back(action, NameFromUtf8(path));
}

bool Has(std::uint32_t flags, std::uint32_t flag) { return (flags & flag) != 0; }

}  // namespace

bool IsResourceLimit(ErrorCode error) {
  return error == ENOSPC || error == ENOMEM || error == EMFILE || error == ENFILE;
}

bool IsVanished(ErrorCode error) { return error == ENOENT || error == ENOTDIR; }

TreeWatch::TreeWatch(WatchBackend& backend, std::string root, bool subtree)
    : backend_(backend), root_(std::move(root)), subtree_(subtree) {}

std::string TreeWatch::Absolute(const std::string& path) const {
  if (path.empty()) return root_;
  if (!root_.empty() && root_.back() == '/') return root_ + path;
  return root_ + "/" + path;
}

const std::string* TreeWatch::PathOf(int watch) const {
  auto it = paths_.find(watch);
  return it == paths_.end() ? nullptr : &it->second;
}

ErrorCode TreeWatch::Start() {
  ErrorCode error = 0;
  int watch = backend_.AddWatch(root_, true, error);
  if (watch < 0) return error;
  paths_[watch] = "";
  watches_[""] = watch;
  return subtree_ ? WatchBelow("", watch, nullptr) : 0;
}

int TreeWatch::WatchAt(const std::string& path, ErrorCode& error) {
  int watch = backend_.AddWatch(Absolute(path), false, error);
  if (watch < 0) {
    // Gone already: renamed (its rename, seen later, settles it) or deleted.
    // One that is there but cannot be watched loses its changes.
    if (IsVanished(error))
      unsettled_.insert(path);
    else
      lost_ = true;
    return -1;
  }
  auto known = paths_.find(watch);
  if (known != paths_.end()) {
    // The same directory under another name: a move whose first half was lost.
    // (A copy: moving renames the entry it would refer to.)
    if (known->second != path) MoveSubtree(std::string(known->second), path);
    return watch;
  }
  // A watch still filed under this path belongs to a directory that left.
  if (watches_.count(path) != 0) DropSubtree(path);
  unsettled_.erase(path);
  paths_[watch] = path;
  watches_[path] = watch;
  return watch;
}

// Lists `top` and every directory below it, watching each directory before it
// is listed; with `out`, reports every entry found as added.
ErrorCode TreeWatch::WatchBelow(const std::string& top, int top_watch, ChangeList* out) {
  ErrorCode limit = 0;
  std::vector<std::pair<std::string, int>> pending{{top, top_watch}};
  std::vector<ListedEntry> entries;
  while (!pending.empty()) {
    auto [dir, watch] = std::move(pending.back());
    pending.pop_back();
    entries.clear();
    if (ErrorCode error = backend_.List(Absolute(dir), entries); error != 0) {
      if (dir.empty()) continue;  // the root: nothing to wait for
      if (IsVanished(error)) {
        // Renamed or deleted between its watch and its listing: the watch
        // goes (so none of its events count), and a rename that brings the
        // directory back settles it with a full listing.
        DropSubtree(dir);
        unsettled_.insert(dir);
      } else {
        lost_ = true;
      }
      continue;
    }
    for (const auto& entry : entries) {
      std::string child = Join(dir, entry.name);
      if (out != nullptr) {
        Emit(*out, kChangeAdded, child);
        scanned_now_.emplace(watch, entry.name);
      }
      if (!entry.is_directory || limit != 0) continue;
      ErrorCode error = 0;
      int child_watch = WatchAt(child, error);
      if (child_watch >= 0) {
        pending.emplace_back(std::move(child), child_watch);
      } else if (IsResourceLimit(error)) {
        // Starting fails at once; a directory that appears later is still
        // reported with what it holds, only no longer watched.
        if (out == nullptr) return error;
        limit = error;
      }
    }
  }
  return limit;
}

void TreeWatch::WatchNew(const std::string& path, ChangeList& out) {
  if (!subtree_) return;
  ErrorCode error = 0;
  int watch = WatchAt(path, error);
  if (watch >= 0) WatchBelow(path, watch, &out);
}

void TreeWatch::Settle(const std::string& path, ChangeList& out) {
  if (!subtree_) return;
  std::vector<std::string> todo = UnsettledAt(path);
  if (watches_.count(path) == 0 && (todo.empty() || todo.front() != path)) todo.insert(todo.begin(), path);
  // Parents come first; a directory that a parent's listing watched is done.
  for (const auto& dir : todo) {
    unsettled_.erase(dir);
    if (watches_.count(dir) == 0) WatchNew(dir, out);
  }
}

std::vector<std::string> TreeWatch::UnsettledAt(const std::string& path) const {
  std::vector<std::string> found;
  if (unsettled_.count(path) != 0) found.push_back(path);
  auto first = unsettled_.lower_bound(path + "/");
  auto last = unsettled_.lower_bound(path + "0");
  found.insert(found.end(), first, last);
  return found;
}

std::vector<std::pair<std::string, int>> TreeWatch::Subtree(const std::string& path) const {
  std::vector<std::pair<std::string, int>> found;
  auto self = watches_.find(path);
  if (self != watches_.end()) found.emplace_back(*self);
  // Paths below "a" run from "a/" up to (not including) "a0", '0' following '/'.
  auto first = watches_.lower_bound(path + "/");
  auto last = watches_.lower_bound(path + "0");
  for (auto it = first; it != last; ++it) found.emplace_back(*it);
  return found;
}

void TreeWatch::DropSubtree(const std::string& path) {
  for (const auto& [sub, watch] : Subtree(path)) {
    backend_.RemoveWatch(watch);
    paths_.erase(watch);
    watches_.erase(sub);
  }
  for (const auto& dir : UnsettledAt(path)) unsettled_.erase(dir);
}

void TreeWatch::MoveSubtree(const std::string& from, const std::string& to) {
  auto moving = Subtree(from);
  for (const auto& [sub, watch] : moving) watches_.erase(sub);
  auto unsettled = UnsettledAt(from);
  for (const auto& dir : unsettled) unsettled_.erase(dir);
  // A directory the move replaced went with it.
  DropSubtree(to);
  for (const auto& [sub, watch] : moving) {
    std::string renamed = to + sub.substr(from.size());
    paths_[watch] = renamed;
    watches_[renamed] = watch;
  }
  for (const auto& dir : unsettled) unsettled_.insert(to + dir.substr(from.size()));
}

void TreeWatch::Forget(int watch) {
  auto it = paths_.find(watch);
  if (it == paths_.end()) return;
  auto filed = watches_.find(it->second);
  if (filed != watches_.end() && filed->second == watch) watches_.erase(filed);
  paths_.erase(it);
}

void TreeWatch::Resync() {
  held_.clear();
  scanned_now_.clear();
  scanned_recent_.clear();
  unsettled_.clear();
  auto old = std::move(paths_);
  paths_.clear();
  watches_.clear();
  ErrorCode error = 0;
  int watch = backend_.AddWatch(root_, true, error);
  if (watch >= 0) {
    paths_[watch] = "";
    watches_[""] = watch;
    if (subtree_) WatchBelow("", watch, nullptr);
  }
  for (const auto& [stale, path] : old)
    if (paths_.count(stale) == 0) backend_.RemoveWatch(stale);
}

bool TreeWatch::Translate(const std::vector<WatchEvent>& batch, ChangeList& out) {
  // Creations that a listing of the previous batch reported are queued by now,
  // so they can only be in this batch.
  scanned_recent_ = std::move(scanned_now_);
  scanned_now_.clear();
  for (const auto& event : batch) {
    if (Has(event.flags, kWatchOverflow)) {
      lost_ = true;
      Resync();
      return false;
    }
  }

  // The halves of one rename are queued one right after the other, so a
  // first half can only be waiting for its partner at the very end of a
  // batch; anywhere else, a first half without a second in the batch is a
  // move out of the tree, reported where it happened. One held from the
  // previous batch pairs in this one or leaves the tree before it.
  std::unordered_map<std::uint32_t, std::size_t> second_halves;
  std::size_t trailing_firsts = batch.size();
  for (std::size_t i = batch.size(); i-- > 0;) {
    if (Has(batch[i].flags, kWatchMovedTo)) second_halves.emplace(batch[i].cookie, i);
    if (trailing_firsts == i + 1 && Has(batch[i].flags, kWatchMovedFrom)) trailing_firsts = i;
  }
  auto left_tree = [&](const HeldRename& half) {
    Emit(out, kChangeRemoved, half.path);
    if (half.is_directory) DropSubtree(half.path);
  };
  std::vector<HeldRename> carried = std::move(held_);
  held_.clear();
  for (auto& half : carried) {
    if (second_halves.count(half.cookie) != 0)
      held_.push_back(std::move(half));
    else
      left_tree(half);
  }

  for (std::size_t i = 0; i < batch.size(); ++i) {
    const WatchEvent& event = batch[i];
    if (Has(event.flags, kWatchRemoved)) {
      Forget(event.watch);
      continue;
    }
    auto dir = paths_.find(event.watch);
    if (dir == paths_.end() || event.name.empty()) continue;  // a gone watch, or the directory itself
    const std::string path = Join(dir->second, event.name);
    const bool is_directory = Has(event.flags, kWatchIsDirectory);
    const std::pair<int, std::string> key{event.watch, event.name};

    if (Has(event.flags, kWatchCreated)) {
      if (scanned_recent_.erase(key) != 0) continue;
      Emit(out, kChangeAdded, path);
      if (is_directory) WatchNew(path, out);
    } else if (Has(event.flags, kWatchDeleted)) {
      scanned_recent_.erase(key);
      Emit(out, kChangeRemoved, path);
      if (is_directory) DropSubtree(path);
    } else if (Has(event.flags, kWatchMovedFrom)) {
      scanned_recent_.erase(key);
      auto second = second_halves.find(event.cookie);
      if ((second != second_halves.end() && second->second > i) || i >= trailing_firsts)
        held_.push_back({event.cookie, path, is_directory});
      else
        left_tree({event.cookie, path, is_directory});
    } else if (Has(event.flags, kWatchMovedTo)) {
      auto from = std::find_if(held_.begin(), held_.end(),
                               [&](const HeldRename& h) { return h.cookie == event.cookie; });
      if (from != held_.end()) {
        Emit(out, kChangeRenamedOldName, from->path);
        Emit(out, kChangeRenamedNewName, path);
        if (is_directory) {
          MoveSubtree(from->path, path);
          // A directory renamed before its watch (or one below it) took
          // hold is watched now, and what it holds is reported as added.
          Settle(path, out);
        }
        held_.erase(from);
      } else {
        if (scanned_recent_.erase(key) != 0) continue;
        Emit(out, kChangeAdded, path);
        if (is_directory) WatchNew(path, out);
      }
    } else if (Has(event.flags, kWatchModified | kWatchAttributes)) {
      // Unlinking a file first drops its link count: that is no modification.
      if (!Has(event.flags, kWatchModified) && i + 1 < batch.size()) {
        const WatchEvent& next = batch[i + 1];
        if (Has(next.flags, kWatchDeleted) && next.watch == event.watch && next.name == event.name) continue;
      }
      Emit(out, kChangeModified, path);
    }
  }
  return true;
}

}  // namespace zorvplatform::os::linux_backend
