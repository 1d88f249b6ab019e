// Windows backend: a UTF-8 path in the form the wide system calls take. A
// path too long for the classic limit is made absolute and given the "\\?\"
// prefix (which turns off the 260-unit limit), so a long path reaches the
// system whole instead of failing or being cut. Also what the backend's path
// code shares: the separators and the names the system takes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os::win32 {

// A name that crosses the system boundary must not hold a zero unit: the
// system would see only the text before it.
inline bool IsSystemName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

// Either separator the system takes in a path.
inline bool IsSeparator(WCHAR c) { return c == L'\\' || c == L'/'; }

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

namespace detail {

inline WCHAR Upper(WCHAR c) { return c >= L'a' && c <= L'z' ? static_cast<WCHAR>(c - L'a' + L'A') : c; }

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (with the superscript digits 1, 2
// and 3 too), CONIN$ and CONOUT$, in any case: what a name is before its
// first dot and trailing spaces.
inline bool IsDeviceName(WStringView name) {
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  WString upper;
  for (WCHAR c : name) upper += Upper(c);
  if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" || upper == L"CONIN$" ||
      upper == L"CONOUT$")
    return true;
  if (upper.size() != 4 || (upper.compare(0, 3, L"COM") != 0 && upper.compare(0, 3, L"LPT") != 0))
    return false;
  const WCHAR digit = upper[3];
  return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

}  // namespace detail

// Whether the system takes `path` for the file it spells. It does not when
// a component ends in a dot or a space (the system drops them and reaches
// another name: "a." is "a") or when the last component is a reserved
// device name ("NUL", "COM1.txt"), which reaches the device instead of a
// file. Paths in the "\\?\" and "\\.\" forms are taken as they are, and
// "." and ".." are components like any other.
inline bool NamesAFile(const std::string& path) {
  const WString wide = Wide(path);
  const WStringView view(wide);
  if (view.starts_with(L"\\\\?\\") || view.starts_with(L"\\\\.\\")) return true;
  std::size_t start = 0;
  // A drive ("C:") is no component.
  if (view.size() >= 2 && view[1] == L':') start = 2;
  WStringView last;  // empty when the path ends in a separator
  for (;;) {
    std::size_t end = start;
    while (end < view.size() && !IsSeparator(view[end])) ++end;
    last = view.substr(start, end - start);
    if (!last.empty() && last != L"." && last != L".." && (last.back() == L'.' || last.back() == L' '))
      return false;
    if (end == view.size()) break;
    start = end + 1;
  }
  return !detail::IsDeviceName(last);
}

// `directory` and `name` joined by one separator.
inline std::string JoinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  path += name;
  return path;
}

}  // namespace zorvplatform::os::win32
