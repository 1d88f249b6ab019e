// Linux: the process environment.
#include "platform/os/environment.h"

#include <cstdlib>

namespace zorvplatform::os {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace zorvplatform::os
