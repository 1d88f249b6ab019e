// The system's drive information and free space.
#include "libplatform/path.h"
#include "platform/os/file_info.h"

namespace zorvplatform {

IDriveInfo::~IDriveInfo() = default;

int CWin32PathInfo::QueryDriveType(const CString& path) {
  // Only the drive form has a drive: absolute, and not a `//server` path.
  if (path.IsEmpty() || path[0] != _T('/') || (path.GetLength() > 1 && path[1] == _T('/'))) return not_a_drive_path;
  switch (os::FileSystemKindOf(NameToUtf8(path.View()))) {
    case os::FileSystemKind::Removable:
      return removable;
    case os::FileSystemKind::Fixed:
      return fixed;
    case os::FileSystemKind::Network:
      return network;
    case os::FileSystemKind::CdRom:
      return cdrom;
    case os::FileSystemKind::RamDisk:
      return ramdisk;
    case os::FileSystemKind::Unknown:
      break;
  }
  return undetermined;
}

IDriveInfo& GetDriveInfo() {
  static CWin32PathInfo info;
  return info;
}

unsigned long long GetFreeDiskSpaceFromPath(const CString& path) {
  auto bytes = os::FreeBytesAvailable(NameToUtf8(path.View()));
  return bytes ? *bytes : ~0ull;
}

}  // namespace zorvplatform
