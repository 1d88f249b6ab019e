// Windows: lock files held by an open that shares nothing.
#include <windows.h>

#include "platform/os/file.h"
#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {

using win32::HandleOf;
using win32::Native;
using win32::WidePath;

namespace {

// A file whose deletion is pending (its holder released it just now) cannot
// be opened and reports "access denied", as does a file we may not open:
// the first has no attributes left to read.
bool MayBeReleasedJustNow(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = ::GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_FILE_NOT_FOUND;
}

bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

// True when the lock file open as `handle` at `path` is a symbolic link or a
// junction (other reparse points, such as files a cloud service keeps, are
// files like any other). The path is asked too, since not every system
// reports the link through a handle opened on it; while the open shares
// nothing, nobody can put another file at the path.
bool IsLink(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info, const std::wstring& path) {
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
    if (IsLinkTag(tag.ReparseTag)) return true;
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  WIN32_FIND_DATAW entry{};
  HANDLE find = ::FindFirstFileW(path.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return true;
  ::FindClose(find);
  return IsLinkTag(entry.dwReserved0);  // the reparse tag of a reparse point
}

}  // namespace

Result<HeldLockFile> TryLockFile(const std::string& path) {
  // "NUL.lck" is the null device, which anybody may open at any time.
  if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
  const std::wstring wide = WidePath(path);
  for (int round = 0; round < 1000; ++round) {
    // Reading, sharing nothing, the file made when missing: a lock file that a
    // holder left behind blocks nobody, only an open handle does. A symbolic
    // link is opened itself (and refused below), never what it points to.
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ACCESS_DENIED) {
        if (win32::IsDirectoryPath(path)) return Status(kErrorIsDirectory);
        if (MayBeReleasedJustNow(wide)) {
          ::Sleep(0);
          continue;
        }
      }
      return Status(static_cast<ErrorCode>(error));
    }
    const bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info{};
    Status refused;
    if (!::GetFileInformationByHandle(handle, &info))
      refused = win32::LastError();
    else if (IsLink(handle, info, wide))
      refused = Status(ERROR_CANT_ACCESS_FILE);
    if (!refused) {
      ::CloseHandle(handle);
      if (created) ::DeleteFileW(wide.c_str());
      return refused;
    }
    HeldLockFile held;
    held.handle = HandleOf(handle);
    held.identity.device = info.dwVolumeSerialNumber;
    held.identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return held;
  }
  return Status(kErrorWouldBlock);
}

void ReleaseLockFile(const std::string& path, const HeldLockFile& lock) {
  if (!IsOpenHandle(lock.handle)) return;
  // The handle goes first: the file cannot be deleted while it shares
  // nothing. Should another taker open it in between, that open shares
  // nothing either, the deletion fails and the lock file stays theirs.
  ::CloseHandle(Native(lock.handle));
  ::DeleteFileW(WidePath(path).c_str());
}

}  // namespace zorvplatform::os
