// Helpers shared by the file functions.
#pragma once

#include <string>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::fs {

inline std::u16string_view View(const WCHAR* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text, TextLength(text));
}

// The name as the system takes it (lossless UTF-8).
inline std::string Native(std::u16string_view path) { return NameToUtf8(path); }

// The path without its trailing separators.
inline std::u16string_view WithoutTrailingSeparators(std::u16string_view path) {
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  return path;
}

}  // namespace zorvplatform::fs
