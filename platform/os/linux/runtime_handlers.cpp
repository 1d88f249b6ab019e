// The C runtime on Linux has no such handlers: its functions take no
// invalid-parameter hook, and a pure virtual call reaches the C++ runtime's
// __cxa_pure_virtual, which the library defines itself.
#include "platform/os/runtime_handlers.h"

namespace zorvplatform::os {

void InstallRuntimeHandlers(RuntimeHandler, RuntimeHandler) {}

}  // namespace zorvplatform::os
