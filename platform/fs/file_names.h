// Helpers shared by the file functions.
#pragma once

#include <string>
#include <string_view>

#include "libplatform/framework.h"
#include "platform/os/path_separator.h"

namespace zorvplatform::fs {

inline zorvplatform::WStringView View(const WCHAR* text) {
  return text == nullptr ? zorvplatform::WStringView() : zorvplatform::WStringView(text, TextLength(text));
}

// The path without its trailing separators, except that a drive root keeps
// its own and a path of separators only keeps its first (the root).
inline zorvplatform::WStringView WithoutTrailingSeparators(zorvplatform::WStringView path) {
  std::size_t keep = os::DriveRootLength(path);
  if (keep == 0) keep = 1;
  while (path.size() > keep && os::IsPathSeparator(path.back())) path.remove_suffix(1);
  return path;
}

// The position of the path's last separator, npos when it has none.
inline std::size_t LastSeparator(zorvplatform::WStringView path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (os::IsPathSeparator(path[i - 1])) return i - 1;
  return zorvplatform::WStringView::npos;
}

}  // namespace zorvplatform::fs
