// A path as the system takes it: the one conversion of names on their way to
// the operating-system layer.
#pragma once

#include <string>

#include "libplatform/framework.h"

namespace zorvplatform {

// The name as the system takes it (lossless UTF-8, NameToUtf8).
inline std::string NativeName(WStringView path) { return NameToUtf8(path); }

// The same for a zero-terminated path; null is the empty name.
inline std::string NativeName(const WCHAR* path) {
  return NameToUtf8({path == nullptr ? _T("") : path, TextLength(path)});
}

}  // namespace zorvplatform
