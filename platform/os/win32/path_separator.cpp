// Windows: "\" separates ("/" is taken for it), drives are "C:\".
#include "platform/os/path_separator.h"

#include <wctype.h>

namespace zorvplatform::os {

const WCHAR kPathSeparator = L'\\';
const WCHAR kForeignSeparator = L'/';

bool IsPathSeparator(WCHAR c) { return c == L'\\' || c == L'/'; }

bool HasDriveDesignator(WStringView path) { return path.size() >= 2 && path[1] == L':'; }

std::size_t DriveRootLength(WStringView path) {
  return path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\' ? 3 : 0;
}

}  // namespace zorvplatform::os
