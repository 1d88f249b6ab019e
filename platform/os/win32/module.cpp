// Windows: loaded modules; a module's handle is its load address.
#include "platform/os/module.h"

#include <windows.h>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os {

const void* ModuleBaseOf(const void* address) {
  HMODULE module = nullptr;
  // The address is taken as a location inside a module, and the count stays unchanged, so nothing
  // is to be released; an address in no module gives null.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

Result<std::string> ModulePath(const void* base) {
  auto module = static_cast<HMODULE>(const_cast<void*>(base));
  WString path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      DWORD error = GetLastError();
      // A handle naming no loaded module reports the library's not-found code.
      return Status(static_cast<ErrorCode>(error == ERROR_MOD_NOT_FOUND ? kErrorNotFound : error));
    }
    if (n < path.size()) {
      path.resize(n);
      return win32::Utf8(path);
    }
    // A name that filled the buffer may be cut, so the call is repeated with twice the room.
    path.resize(path.size() * 2);
  }
}

}  // namespace zorvplatform::os
