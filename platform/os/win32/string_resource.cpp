// String tables through the system's resource loader.
#include "platform/os/string_resource.h"

#include <windows.h>

namespace zorvplatform::os {

std::optional<WString> LoadStringResource(HINSTANCE module, unsigned int id) {
  // With no room given, the loader points at the string inside the module.
  const wchar_t* text = nullptr;
  int length = LoadStringW(module, id, reinterpret_cast<wchar_t*>(&text), 0);
  if (length <= 0 || text == nullptr) return std::nullopt;
  return WString(text, static_cast<std::size_t>(length));
}

}  // namespace zorvplatform::os
