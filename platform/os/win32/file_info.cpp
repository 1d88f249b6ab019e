// Windows: status of paths and open files, the read-only attribute, and the
// kind and free space of drives.
#include "platform/os/file_info.h"

#include <windows.h>

#include "platform/os/win32/file_status.h"
#include "platform/os/win32/system_path.h"
#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {

using win32::IsSystemName;
using win32::LastError;

// ---- status

Result<FileStatus> PathStatus(const std::string& path, bool follow_links) {
  if (!IsSystemName(path)) return Status(kErrorInvalidArgument);
  const WString wide = win32::SystemPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return LastError();
  const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A handle that asks for no access gives the identity even of a file that
  // another open shares with nobody.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A link whose target is gone, when it is to be followed, has no status.
    if (link && follow_links) return LastError();
    FileStatus status = win32::StatusFromAttributes(data);
    if (follow_links) status.is_link = false;
    return status;
  }
  FileStatus status;
  const bool ok = win32::StatusFromHandle(handle, !follow_links, status);
  const Status failure = LastError();
  CloseHandle(handle);
  if (!ok) {
    if (link && follow_links) return failure;
    status = win32::StatusFromAttributes(data);
    if (follow_links) status.is_link = false;
  }
  return status;
}

Result<FileStatus> HandleStatus(FileHandle handle) {
  FileStatus status;
  if (!win32::StatusFromHandle(win32::Handle(handle), false, status)) return LastError();
  return status;
}

Status SetWritable(const std::string& path, bool writable) {
  if (!IsSystemName(path)) return Status(kErrorInvalidArgument);
  const WString wide = win32::SystemPath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  attributes =
      writable ? (attributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) : (attributes | FILE_ATTRIBUTE_READONLY);
  // Only the attributes SetFileAttributesW takes; none left is "normal".
  attributes &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                FILE_ATTRIBUTE_TEMPORARY;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileAttributesW(wide.c_str(), attributes) ? Status() : LastError();
}

// ---- drives

namespace {

using win32::IsSeparator;

// The root of an absolute path: "C:\" of "C:\a\b", "\\server\share\" of
// "\\server\share\a"; empty when the path is not absolute.
WString RootOf(const WString& path) {
  if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]) &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
    return path.substr(0, 2) + L"\\";
  if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return {};
  std::size_t server_end = 2;
  while (server_end < path.size() && !IsSeparator(path[server_end])) ++server_end;
  if (server_end == 2 || server_end >= path.size()) return {};
  std::size_t share_end = server_end + 1;
  while (share_end < path.size() && !IsSeparator(path[share_end])) ++share_end;
  if (share_end == server_end + 1) return {};
  WString root = L"\\\\" + path.substr(2, server_end - 2) + L"\\" +
                 path.substr(server_end + 1, share_end - server_end - 1) + L"\\";
  return root;
}

}  // namespace

FileSystemKind FileSystemKindOf(const std::string& path) {
  if (!IsSystemName(path)) return FileSystemKind::Unknown;
  const WString wide = win32::Wide(path);
  WString root = RootOf(wide);
  if (root.empty()) return FileSystemKind::Unknown;
  // A volume mounted in a folder is the drive of what lies below it; the
  // system finds the mount point of the nearest existing ancestor.
  const WString system = win32::SystemPath(path);
  WString mount(system.size() + 2, L'\0');
  if (GetVolumePathNameW(system.c_str(), mount.data(), static_cast<DWORD>(mount.size()))) {
    mount.resize(wcslen(mount.c_str()));
    if (!mount.empty()) root = mount;
  }
  switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED:
      return FileSystemKind::Fixed;
    case DRIVE_REMOVABLE:
      return FileSystemKind::Removable;
    case DRIVE_REMOTE:
      return FileSystemKind::Network;
    case DRIVE_CDROM:
      return FileSystemKind::CdRom;
    case DRIVE_RAMDISK:
      return FileSystemKind::RamDisk;
    default:
      return FileSystemKind::Unknown;
  }
}

Result<std::uint64_t> FreeBytesAvailable(const std::string& path) {
  if (!IsSystemName(path)) return Status(kErrorInvalidArgument);
  WString wide = win32::SystemPath(path);
  // The system asks for a folder of the drive; a file stands for its folder.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const std::size_t slash = wide.find_last_of(L"\\/");
    if (slash == WString::npos)
      wide = L".";
    else
      wide.resize(slash + 1);
  }
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(wide.c_str(), &available, &total, &free)) return LastError();
  std::uint64_t bytes = available.QuadPart;
  if (bytes == ~std::uint64_t{0}) bytes = ~std::uint64_t{0} - 1;  // all bits set means failure
  return bytes;
}

}  // namespace zorvplatform::os
