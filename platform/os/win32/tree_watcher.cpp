// Windows: a change notification handle for the directory signal, and one
// overlapped ReadDirectoryChangesW request, always outstanding, for the tree
// watcher.
#include "platform/os/tree_watcher.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {
namespace {

using win32::LastError;

// Entries created, deleted or renamed, and data written, with the creation
// time for the plain signal.
constexpr DWORD kSignalFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
constexpr DWORD kTreeFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;
// One byte short of 32 KiB, as the change list monitors have always read.
constexpr DWORD kBufferBytes = 0x7FFF;

// The system's action codes are the library's: records pass them through.
static_assert(FILE_ACTION_ADDED == kChangeAdded && FILE_ACTION_REMOVED == kChangeRemoved &&
              FILE_ACTION_MODIFIED == kChangeModified &&
              FILE_ACTION_RENAMED_OLD_NAME == kChangeRenamedOldName &&
              FILE_ACTION_RENAMED_NEW_NAME == kChangeRenamedNewName);

WString ZeroTerminated(WStringView text) { return WString(text); }

class ChangeNotificationSignal final : public DirectoryChangeSignal {
 public:
  explicit ChangeNotificationSignal(HANDLE handle) : handle_(handle) {}
  ~ChangeNotificationSignal() override { FindCloseChangeNotification(handle_); }

  bool TakeChange() override {
    if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) return false;
    // One answer for any number of changes: re-arm until the handle stays quiet.
    do {
      FindNextChangeNotification(handle_);
    } while (WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0);
    return true;
  }

 private:
  HANDLE handle_;
};

class DirectoryReadWatcher final : public TreeWatcher {
 public:
  DirectoryReadWatcher(HANDLE directory, HANDLE event, bool subtree)
      : directory_(directory), event_(event), subtree_(subtree) {}
  ~DirectoryReadWatcher() override {
    // Closing the directory cancels the read; wait for the cancellation
    // before the buffer and the record go away.
    CancelIo(directory_);
    DWORD bytes = 0;
    GetOverlappedResult(directory_, &overlapped_, &bytes, TRUE);
    CloseHandle(directory_);
    CloseHandle(event_);
  }

  // Queues the next read into a zeroed buffer.
  bool Queue() {
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(&overlapped_, 0, sizeof overlapped_);
    overlapped_.hEvent = event_;
    return ReadDirectoryChangesW(directory_, buffer_, kBufferBytes, subtree_, kTreeFilter, nullptr,
                                 &overlapped_, nullptr) != FALSE;
  }

  // A read that cannot be queued again ends the watch: what follows is lost.
  bool Requeue() {
    if (Queue()) return true;
    lost_ = true;
    return false;
  }

  bool IsPending() const override { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

  void Fetch(ChangeList& out) override {
    while (IsPending()) {
      DWORD bytes = 0;
      BOOL ok = GetOverlappedResult(directory_, &overlapped_, &bytes, FALSE);
      DWORD error = ok ? ERROR_SUCCESS : GetLastError();
      ResetEvent(event_);
      if (ok && bytes > 0) {
        Collect(out);
      } else {
        // Zero bytes (ERROR_NOTIFY_ENUM_DIR): the system's buffer overflowed
        // and the details of that batch are lost. Any other failure loses
        // what that read would have held.
        lost_ = true;
      }
      if (!Requeue()) return;
      // A read that failed for another cause than an overflow may fail again
      // at once (the directory is gone): the next fetch tries again, so that
      // this one ends.
      if (!ok && error != ERROR_NOTIFY_ENUM_DIR) return;
    }
  }

  void Discard() override {
    if (!IsPending()) return;
    DWORD bytes = 0;
    if (!GetOverlappedResult(directory_, &overlapped_, &bytes, FALSE) || bytes == 0) lost_ = true;
    ResetEvent(event_);
    Requeue();
  }

  bool TakeChangesLost() override { return std::exchange(lost_, false); }

 private:
  void Collect(ChangeList& out) const {
    const auto* start = reinterpret_cast<const BYTE*>(buffer_);
    const BYTE* record = start;
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(record);
      // A name never runs past the buffer, whatever the record claims.
      std::size_t room = static_cast<std::size_t>(start + kBufferBytes -
                                                  (record + offsetof(FILE_NOTIFY_INFORMATION, FileName)));
      std::size_t bytes = info->FileNameLength < room ? info->FileNameLength : room;
      CString name(info->FileName, static_cast<int>(bytes / sizeof(WCHAR)));
      name.Replace(L'\\', L'/');
      out.emplace_back(info->Action, std::move(name));  // the same codes (see above)
      if (info->NextEntryOffset == 0) return;
      record += info->NextEntryOffset;
      if (record + sizeof(FILE_NOTIFY_INFORMATION) > start + kBufferBytes) return;
    }
  }

  HANDLE directory_;
  HANDLE event_;
  BOOL subtree_;
  bool lost_ = false;
  OVERLAPPED overlapped_{};
  alignas(DWORD) BYTE buffer_[kBufferBytes + 1];
};

}  // namespace

Result<std::unique_ptr<DirectoryChangeSignal>> DirectoryChangeSignal::Open(WStringView directory) {
  WString path = ZeroTerminated(directory);
  HANDLE handle = FindFirstChangeNotificationW(path.c_str(), FALSE, kSignalFilter);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return std::unique_ptr<DirectoryChangeSignal>(new ChangeNotificationSignal(handle));
}

Result<std::unique_ptr<TreeWatcher>> TreeWatcher::Start(WStringView root, Scope scope) {
  WString path = ZeroTerminated(root);
  HANDLE directory =
      CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return LastError();
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    const Status failure = LastError();
    CloseHandle(directory);
    return failure;
  }
  auto watcher = std::make_unique<DirectoryReadWatcher>(directory, event, scope == Scope::Subtree);
  if (!watcher->Queue()) return LastError();
  return std::unique_ptr<TreeWatcher>(std::move(watcher));
}

}  // namespace zorvplatform::os
