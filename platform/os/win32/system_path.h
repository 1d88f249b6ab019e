// Windows backend: a UTF-8 path in the form the wide system calls take. A
// path too long for the classic limit is made absolute and given the "\\?\"
// prefix (which turns off the 260-unit limit), so a long path reaches the
// system whole instead of failing or being cut.
#pragma once

#include <windows.h>

#include <string>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os::win32 {

// Room for the "\*" of a search pattern and the 8.3 name CreateDirectoryW
// keeps free below MAX_PATH.
inline constexpr std::size_t kShortPathLimit = MAX_PATH - 14;

inline WString SystemPath(const std::string& path) {
  WString wide = Wide(path);
  if (wide.size() < kShortPathLimit) return wide;
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // GetFullPathNameW resolves "." and ".." and turns "/" into "\", which the
  // prefixed form no longer does.
  DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return wide;
  WString full(units, L'\0');
  units = GetFullPathNameW(wide.c_str(), units, full.data(), nullptr);
  if (units == 0 || units >= full.size()) return wide;
  full.resize(units);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// `directory` and `name` joined by one separator.
inline std::string JoinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

}  // namespace zorvplatform::os::win32
