// The running process: its executable, processors, identifiers, default
// locale and a source of random bytes.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/error.h"

namespace zorvplatform::os {

// Canonical path of the running executable (the system's bytes).
Result<std::string> ExecutablePath();
// Processors this process may run on (at least 1).
unsigned int CpuCount();
unsigned long ProcessId();
unsigned long ThreadId();
// The territory of the process's default locale ("DE" for German as spoken
// in Germany); empty when the locale names none.
std::string DefaultLocaleTerritory();
// Fills `buffer` with random bytes fit for identifiers.
Status RandomBytes(void* buffer, std::size_t count);

}  // namespace zorvplatform::os
