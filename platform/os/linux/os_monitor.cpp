// Linux: change monitors on inotify.
#include "platform/os/os_monitor.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace zorvplatform::os {

namespace {

// IN_ONLYDIR makes adding a watch fail on anything but a directory, and IN_EXCL_UNLINK stops
// events for children once they have been unlinked.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR | IN_EXCL_UNLINK;

// Translates an inotify mask bit by bit, so one record can carry several flags; IN_IGNORED and
// IN_UNMOUNT both become kWatchRemoved.
std::uint32_t FlagsFromMask(std::uint32_t mask) {
  std::uint32_t flags = 0;
  if (mask & IN_CREATE) flags |= kWatchCreated;
  if (mask & IN_DELETE) flags |= kWatchDeleted;
  if (mask & IN_MODIFY) flags |= kWatchModified;
  if (mask & IN_ATTRIB) flags |= kWatchAttributes;
  if (mask & IN_MOVED_FROM) flags |= kWatchMovedFrom;
  if (mask & IN_MOVED_TO) flags |= kWatchMovedTo;
  if (mask & IN_ISDIR) flags |= kWatchIsDirectory;
  if (mask & (IN_IGNORED | IN_UNMOUNT)) flags |= kWatchRemoved;
  if (mask & IN_Q_OVERFLOW) flags |= kWatchOverflow;
  return flags;
}

// One read of the queue into `buffer`; the byte count, 0 when empty, or -errno.
ssize_t ReadOnce(int set, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(set, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // The set is opened nonblocking, so EAGAIN means the queue is drained, and it is reported like
    // an empty read.
    if (errno == EAGAIN) return 0;
    return -errno;
  }
}

constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr std::size_t kMaxBatchBytes = 4 * 1024 * 1024;

}  // namespace

int CreateWatchSet(int& error) {
  int set = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (set < 0) error = errno;
  return set;
}

void CloseWatchSet(int set) {
  if (set >= 0) close(set);
}

int AddDirectoryWatch(int set, const std::string& path, bool follow_link, int& error) {
  std::uint32_t mask = kWatchMask | (follow_link ? 0 : IN_DONT_FOLLOW);
  int watch = inotify_add_watch(set, path.c_str(), mask);
  if (watch < 0) error = errno;
  return watch;
}

void RemoveDirectoryWatch(int set, int watch) { inotify_rm_watch(set, watch); }

bool IsReadable(int set) {
  pollfd p{set, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLIN) != 0;
}

int ReadEvents(int set, std::vector<WatchEvent>& events) {
  std::unique_ptr<char[]> storage(new char[kReadBuffer]);
  char* buffer = storage.get();
  std::size_t total = 0;
  // Reads whole buffers until the queue is empty or about 4 MiB have been taken in this call;
  // anything left stays queued for the next call.
  while (total < kMaxBatchBytes) {
    ssize_t n = ReadOnce(set, buffer, kReadBuffer);
    // A read error returns its errno, and events already appended stay in `events`.
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event record;
      std::memcpy(&record, buffer + at, sizeof record);
      // A record whose name would run past the bytes actually read ends the parse of this buffer
      // instead of reading beyond it.
      if (record.len > static_cast<std::size_t>(n - at) - sizeof record) break;
      WatchEvent event;
      event.watch = record.wd;
      event.flags = FlagsFromMask(record.mask);
      event.cookie = record.cookie;
      if (record.len > 0) {
        const char* name = buffer + at + sizeof record;
        // The kernel pads names with NULs to an aligned length, so strnlen trims the padding.
        event.name.assign(name, strnlen(name, record.len));
      }
      events.push_back(std::move(event));
      at += static_cast<ssize_t>(sizeof record + record.len);
    }
  }
  return 0;
}

void DiscardEvents(int set) {
  // Large enough for at least one event with the longest name, which a read needs in order to
  // succeed at all.
  alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
  while (ReadOnce(set, buffer, sizeof buffer) > 0) {
  }
}

bool IsResourceLimit(int error) {
  // ENOSPC is what inotify_add_watch reports when the per-user watch limit is reached.
  return error == ENOSPC || error == ENOMEM || error == EMFILE || error == ENFILE;
}

}  // namespace zorvplatform::os
