// Linux: the watchers of the change monitors, on inotify (the adapter
// between the system's events and the watch engine).
#include "platform/os/linux/inotify_watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/os/directory.h"
#include "platform/os/tree_watcher.h"

namespace zorvplatform::os {

namespace linux_backend {

namespace {

// Every event concerns entries directly inside the watched directory. IN_ONLYDIR makes a path that
// is not a directory fail, and IN_EXCL_UNLINK stops events for children once they are unlinked.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR | IN_EXCL_UNLINK;

// Each inotify bit is tested on its own, so one record can carry several flags. For example,
// IN_CREATE|IN_ISDIR gives kWatchCreated|kWatchIsDirectory. IN_IGNORED and IN_UNMOUNT both mean
// the watch itself is gone, so both map to kWatchRemoved.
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
ssize_t ReadOnce(int fd, char* buffer, std::size_t size) {
  // The descriptor is non-blocking, so an empty queue shows up as EAGAIN and is folded into 0. A
  // negative return therefore always means a real error.
  ssize_t n = RetryOnInterrupt([&] { return read(fd, buffer, size); });
  if (n >= 0) return n;
  return errno == EAGAIN ? 0 : -errno;
}

bool IsReadable(int fd) {
  // The zero timeout makes poll return at once. The result is true only when POLLIN itself is set,
  // not merely POLLERR or POLLHUP.
  pollfd p{fd, POLLIN, 0};
  int n = RetryOnInterrupt([&] { return poll(&p, 1, 0); });
  return n > 0 && (p.revents & POLLIN) != 0;
}

void DiscardEvents(int fd) {
  // The buffer has room for at least one record with the longest possible name, so a read never
  // fails for lack of space. The loop stops on an empty queue or on any error.
  alignas(inotify_event) char buffer[4096 + sizeof(inotify_event) + NAME_MAX + 1];
  while (ReadOnce(fd, buffer, sizeof buffer) > 0) {
  }
}

// Each read takes at most 64 KiB. One ReadEvents call stops after about 4 MiB so that a busy queue
// cannot keep it reading forever; the rest stays queued.
constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr std::size_t kMaxBatchBytes = 4 * 1024 * 1024;

}  // namespace

// ---------------------------------------------------------------------------
// WatchSet

Result<WatchSet> WatchSet::Create() {
  // The non-blocking flag is what lets ReadOnce tell an empty queue from a wait. The close-on-exec
  // flag keeps the descriptor out of child processes.
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return Status(errno);
  return WatchSet(fd);
}

int WatchSet::AddDirectoryWatch(const std::string& path, bool follow_link, ErrorCode& error) {
  // Only with follow_link true may `path` be a symbolic link to a directory; otherwise
  // IN_DONT_FOLLOW makes a link fail.
  std::uint32_t mask = kWatchMask | (follow_link ? 0 : IN_DONT_FOLLOW);
  int watch = inotify_add_watch(fd_.get(), path.c_str(), mask);
  // `error` is written only on failure, so callers must initialise it themselves.
  if (watch < 0) error = errno;
  return watch;
}

// The result of inotify_rm_watch is ignored, so removing a watch the kernel already dropped passes
// silently.
void WatchSet::RemoveWatch(int watch) { inotify_rm_watch(fd_.get(), watch); }

bool WatchSet::IsReadable() const { return linux_backend::IsReadable(fd_.get()); }

ErrorCode WatchSet::ReadEvents(std::vector<WatchEvent>& events) {
  // The buffer is allocated once on the first read and reused by every later batch.
  if (!buffer_) buffer_.reset(new char[kReadBuffer]);
  char* buffer = buffer_.get();
  std::size_t total = 0;
  // The cap is checked before each read, so a batch can pass 4 MiB by up to one buffer. For
  // example, at 4 MiB minus one byte, one more 64 KiB read still happens.
  while (total < kMaxBatchBytes) {
    ssize_t n = ReadOnce(fd_.get(), buffer, kReadBuffer);
    // Events appended by earlier reads in this call stay in `events` even when an error is
    // returned.
    if (n < 0) return static_cast<ErrorCode>(-n);
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    // The loop runs only while a whole header still fits in the bytes read. That guarantee is what
    // keeps `n - at - sizeof record` below from underflowing.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event record;
      // The header is copied out rather than read through a cast pointer into the char buffer.
      std::memcpy(&record, buffer + at, sizeof record);
      // A record whose name would run past the bytes read ends the walk of this chunk, and its
      // tail is dropped.
      if (record.len > static_cast<std::size_t>(n - at) - sizeof record) break;
      WatchEvent event;
      event.watch = record.wd;
      event.flags = FlagsFromMask(record.mask);
      event.cookie = record.cookie;
      if (record.len > 0) {
        const char* name = buffer + at + sizeof record;
        // The name is padded with NULs. strnlen trims the padding and stops at `len` if no NUL is
        // present.
        event.name.assign(name, strnlen(name, record.len));
      }
      events.push_back(std::move(event));
      // The next record starts right after this header plus its `len` name bytes.
      at += static_cast<ssize_t>(sizeof record + record.len);
    }
  }
  // A return of 0 can also mean the byte cap was hit with events still queued. In that case
  // IsReadable stays true, and Fetch reads again.
  return 0;
}

void WatchSet::DiscardEvents() { linux_backend::DiscardEvents(fd_.get()); }

// ---------------------------------------------------------------------------
// InotifyTreeWatcher

int InotifyTreeWatcher::SystemBackend::AddWatch(const std::string& path, bool is_root, ErrorCode& error) {
  // `is_root` is passed as follow_link, so only the root may be reached through a symbolic link.
  // Directories found inside the tree are watched with IN_DONT_FOLLOW.
  return set_.AddDirectoryWatch(path, is_root, error);
}

void InotifyTreeWatcher::SystemBackend::RemoveWatch(int watch) { set_.RemoveWatch(watch); }

ErrorCode InotifyTreeWatcher::SystemBackend::List(const std::string& path,
                                                  std::vector<ListedEntry>& entries) {
  DirectoryReader reader;
  if (Status status = reader.Open(path); !status) return status.error();
  DirectoryEntry entry;
  while (reader.Next(entry)) entries.push_back({std::string(entry.name), entry.is_directory});
  return 0;
}

// The fields are initialised in declaration order: set_, then backend_ (which keeps a reference to
// set_), then tree_ (which keeps one to backend_). Reordering these fields would hand out
// references to members that are not yet constructed.
InotifyTreeWatcher::InotifyTreeWatcher(WatchSet set, std::string root, bool subtree)
    : set_(std::move(set)), backend_(set_), tree_(backend_, std::move(root), subtree) {}

Result<std::unique_ptr<InotifyTreeWatcher>> InotifyTreeWatcher::Start(const std::string& root, Scope scope) {
  auto set = WatchSet::Create();
  if (!set) return set.status();
  // The watcher lives on the heap because its members refer to each other; it must never be moved
  // after construction. If tree_.Start fails, it is destroyed here.
  std::unique_ptr<InotifyTreeWatcher> watcher(
      new InotifyTreeWatcher(std::move(*set), root, scope == Scope::Subtree));
  if (ErrorCode error = watcher->tree_.Start(); error != 0) return Status(error);
  return watcher;
}

// A rename the engine still holds makes the watcher pending even when the queue is empty, so the
// caller fetches again.
bool InotifyTreeWatcher::IsPending() const { return tree_.HasHeldRename() || set_.IsReadable(); }

void InotifyTreeWatcher::Fetch(ChangeList& out) {
  for (;;) {
    batch_.clear();
    // batch_ is cleared but keeps its capacity. On a read error the engine is told that changes
    // were lost, and the partial batch is dropped.
    if (set_.ReadEvents(batch_) != 0) {
      tree_.NoteLost();
      return;
    }
    if (!tree_.Translate(batch_, out)) return;
    // The loop repeats only while more events are queued, such as those left behind by the byte
    // cap or those that arrived during Translate.
    if (!set_.IsReadable()) return;
  }
}

bool InotifyTreeWatcher::TakeChangesLost() { return tree_.TakeLost(); }

void InotifyTreeWatcher::Discard() {
  // The changes are read and dropped rather than left in the queue, so that
  // the watches follow the directories that came, went or moved meanwhile.
  ChangeList discarded;
  // Going through IsPending means a held rename alone is enough to trigger a Fetch.
  if (IsPending()) Fetch(discarded);
}

// ---------------------------------------------------------------------------
// The plain directory signal: one watch on one directory; a readable queue
// means a change, and answering drains it.

namespace {

class InotifyDirectorySignal final : public DirectoryChangeSignal {
 public:
  explicit InotifyDirectorySignal(WatchSet set) : set_(std::move(set)) {}
  // Any number of queued events collapses into one true answer. Draining repeats until the queue
  // stays empty, because events can arrive while discarding.
  bool TakeChange() override {
    if (!set_.IsReadable()) return false;
    do {
      set_.DiscardEvents();
    } while (set_.IsReadable());
    return true;
  }

 private:
  WatchSet set_;
};

}  // namespace

}  // namespace linux_backend

Result<std::unique_ptr<DirectoryChangeSignal>> DirectoryChangeSignal::Open(WStringView directory) {
  auto set = linux_backend::WatchSet::Create();
  if (!set) return set.status();
  ErrorCode error = 0;
  // The watch follows a symbolic link, so `directory` may name its target through a link. A
  // non-directory fails through IN_ONLYDIR.
  if (set->AddDirectoryWatch(NameToUtf8(directory), true, error) < 0) return Status(error);
  return std::unique_ptr<DirectoryChangeSignal>(new linux_backend::InotifyDirectorySignal(std::move(*set)));
}

Result<std::unique_ptr<TreeWatcher>> TreeWatcher::Start(WStringView root, Scope scope) {
  // The root is handed on as UTF-8 bytes, and the concrete watcher is returned as its TreeWatcher
  // base.
  auto watcher = linux_backend::InotifyTreeWatcher::Start(NameToUtf8(root), scope);
  if (!watcher) return watcher.status();
  return std::unique_ptr<TreeWatcher>(std::move(*watcher));
}

}  // namespace zorvplatform::os
