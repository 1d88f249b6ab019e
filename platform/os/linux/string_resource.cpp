// Linux modules carry no string tables.
#include "platform/os/string_resource.h"

namespace zorvplatform::os {

std::optional<WString> LoadStringResource(HINSTANCE, unsigned int) { return std::nullopt; }

}  // namespace zorvplatform::os
