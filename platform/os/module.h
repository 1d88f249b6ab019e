// Loaded modules (the executable and the libraries it loaded): their load
// addresses and files.
#pragma once

#include <string>

#include "platform/os/error.h"

namespace zorvplatform::os {

// Load address of the module that holds `address`; null when none does.
const void* ModuleBaseOf(const void* address);
// Path of the loaded module whose load address is `base` (the system's
// bytes); the executable's for null. kErrorNotFound when no loaded module
// has that address.
Result<std::string> ModulePath(const void* base);

}  // namespace zorvplatform::os
