// The system's drive information and free space.
#include "libplatform/path.h"
#include "platform/os/file_info.h"
#include "platform/os/path_separator.h"

namespace zorvplatform {

IDriveInfo::~IDriveInfo() = default;

int CWin32PathInfo::QueryDriveType(const CString& path) {
  // Only a path that begins with a drive root has a drive; a server's share
  // has none.
  if (os::DriveRootLength(path.View()) == 0) return not_a_drive_path;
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
