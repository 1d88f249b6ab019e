// Windows: "\" separates ("/" is taken for it), drives are "C:\".
#include "platform/os/path_separator.h"

namespace zorvplatform::os {

const WCHAR kPathSeparator = L'\\';
const WCHAR kForeignSeparator = L'/';

bool IsPathSeparator(WCHAR c) { return c == L'\\' || c == L'/'; }

bool HasDriveDesignator(WStringView path) { return path.size() >= 2 && path[1] == L':'; }

std::size_t DriveRootLength(WStringView path) {
  // Drive letters are A-Z in either case, whatever the locale calls a letter.
  const bool letter = path.size() >= 3 && (path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z';
  return letter && path[1] == L':' && path[2] == L'\\' ? 3 : 0;
}

}  // namespace zorvplatform::os
