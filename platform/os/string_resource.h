// String resources of a module, where the system keeps them.
#pragma once

#include <optional>

#include "libplatform/framework.h"

namespace zorvplatform::os {

// String `id` of the string table of the loaded module `module`; nothing
// when the module has no such string or the system keeps no string tables.
std::optional<WString> LoadStringResource(HINSTANCE module, unsigned int id);

}  // namespace zorvplatform::os
