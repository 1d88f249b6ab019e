// Linux: "/" separates, and the root "/" plays the part of a drive root.
#include "platform/os/path_separator.h"

namespace zorvplatform::os {

const WCHAR kPathSeparator = _T('/');
const WCHAR kForeignSeparator = _T('\\');

bool IsPathSeparator(WCHAR c) { return c == _T('/'); }

bool HasDriveDesignator(WStringView) { return false; }

std::size_t DriveRootLength(WStringView path) {
  // "//server/share" is the form of a server's share, not of the root.
  return !path.empty() && path[0] == _T('/') && (path.size() < 2 || path[1] != _T('/')) ? 1 : 0;
}

}  // namespace zorvplatform::os
