// Windows backend: the layer's status record of an open handle or of what
// GetFileAttributesExW reports.
#pragma once

#include <windows.h>

#include "libplatform/framework.h"
#include "platform/os/clock.h"
#include "platform/os/file_info.h"

namespace zorvplatform::os::win32 {

// A FileHandle is the system's HANDLE.
inline HANDLE Handle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

// A FILETIME is the library's ticks since 1601 already; one past the last
// time stamp is clamped to it (a value the system calls invalid, to 0).
inline void SetWriteTime(FileStatus& status, const FILETIME& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  status.write_ticks = ticks <= kMaxTimeStamp ? ticks : (ticks >> 63) != 0 ? 0 : kMaxTimeStamp;
}

// What the attributes tell alone; the identity stays zero.
inline FileStatus StatusFromAttributes(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  FileStatus status;
  const DWORD attributes = data.dwFileAttributes;
  status.is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  status.is_directory = !status.is_link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.is_regular = !status.is_link && !status.is_directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  status.owner_writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (status.is_directory) status.size = 0;
  SetWriteTime(status, data.ftLastWriteTime);
  return status;
}

// The full record of an open handle: attributes, identity, and whether the
// file still has a name (a file deleted while open is only pending deletion).
// `opened_link` tells that the handle was opened on a link itself.
inline bool StatusFromHandle(HANDLE handle, bool opened_link, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  status = FileStatus{};
  const DWORD attributes = info.dwFileAttributes;
  status.is_link = opened_link && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  status.is_directory = !status.is_link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.is_regular = !status.is_link && !status.is_directory && GetFileType(handle) == FILE_TYPE_DISK;
  status.owner_writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  if (!status.is_directory)
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  SetWriteTime(status, info.ftLastWriteTime);
  status.identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  FILE_STANDARD_INFO standard{};
  if (GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
    status.linked = !standard.DeletePending && standard.NumberOfLinks > 0;
  else
    status.linked = info.nNumberOfLinks > 0;
  return true;
}

}  // namespace zorvplatform::os::win32
