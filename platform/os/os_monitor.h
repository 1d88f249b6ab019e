// The operating-system layer for change monitors: a watch set (an inotify
// instance) holding directory watches, and the events it queues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvplatform::os {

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

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;  // a real directory, not a link to one
};

// A new, empty watch set (non-blocking, close-on-exec); -1 with `error` set.
int CreateWatchSet(int& error);
void CloseWatchSet(int set);

// Watches the entries of directory `path` (not its subdirectories' entries):
// creation, deletion, renames, writes and attribute changes. With
// `follow_link` false a symbolic link is refused. A path that is not a
// directory fails with ENOTDIR. Watching a directory the set already watches
// returns the same watch. Returns the watch, or -1 with `error` set.
int AddDirectoryWatch(int set, const std::string& path, bool follow_link, int& error);
void RemoveDirectoryWatch(int set, int watch);

// True when `set` has queued events; never blocks.
bool IsReadable(int set);
// Appends every event queued now (reading until the queue is empty, at most a
// few MiB at once). Returns 0 or a system error code.
int ReadEvents(int set, std::vector<WatchEvent>& events);
// Reads and drops every queued event.
void DiscardEvents(int set);

// True for the errors that mean a watch cannot be had for want of a system
// resource (the per-user watch limit, memory, descriptors), as opposed to a
// directory that vanished or may not be read.
bool IsResourceLimit(int error);

// The entries of directory `path`, without "." and ".."; false with `error`
// set when it cannot be read.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries, int& error);

}  // namespace zorvplatform::os
