// Windows: the process environment, read as UTF-16 and handed on as UTF-8.
#include "platform/os/environment.h"

#include <windows.h>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os {

std::optional<std::string> EnvironmentValue(const char* name) {
  const WString wideName = win32::Wide(name);
  WString value(64, L'\0');
  for (;;) {
    SetLastError(NO_ERROR);
    DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // An empty value is a value; a missing variable is not.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return win32::Utf8(value);
    }
    value.resize(n);  // n counts the terminator when the buffer is too small
  }
}

}  // namespace zorvplatform::os
