// Windows backend: UTF-8 names and values to the system's UTF-16 and back,
// with the library's lossless rules (framework.h), so that any name a walk or
// a monitor reports turns into the same name again.
#pragma once

#include <string>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::os::win32 {

inline WString Wide(std::string_view utf8) { return WString(NameFromUtf8(utf8).View()); }
inline std::string Utf8(WStringView wide) { return NameToUtf8(wide); }

}  // namespace zorvplatform::os::win32
