// The C runtime's handlers for a pure virtual call and for a bad argument to
// one of its checked functions, where the runtime has such handlers.
#pragma once

namespace zorvplatform::os {

using RuntimeHandler = void (*)();

// Installs both handlers for the whole process, replacing what was there.
// A runtime without such handlers (Linux's) leaves this call without effect.
void InstallRuntimeHandlers(RuntimeHandler pure_call, RuntimeHandler invalid_parameter);

}  // namespace zorvplatform::os
