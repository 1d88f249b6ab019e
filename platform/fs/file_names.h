// Helpers shared by the file functions.
#pragma once

#include <string>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::fs {

inline zorvplatform::WStringView View(const WCHAR* text) {
  return text == nullptr ? zorvplatform::WStringView() : zorvplatform::WStringView(text, TextLength(text));
}

// The name as the system takes it (lossless UTF-8).
inline std::string Native(zorvplatform::WStringView path) { return NameToUtf8(path); }

// The path without its trailing separators.
inline zorvplatform::WStringView WithoutTrailingSeparators(zorvplatform::WStringView path) {
  while (!path.empty() && path.back() == _T('/')) path.remove_suffix(1);
  return path;
}

}  // namespace zorvplatform::fs
