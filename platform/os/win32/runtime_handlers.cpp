// The C runtime's pure-call and invalid-parameter handlers.
#include "platform/os/runtime_handlers.h"

#include <stdlib.h>

#include <cstdint>

namespace zorvplatform::os {

namespace {

RuntimeHandler g_invalid_parameter = nullptr;

// The runtime passes the failed expression, function, file and line (empty
// in release runtimes); the library's handler needs none of them.
void __cdecl OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int,
                                std::uintptr_t) {
  g_invalid_parameter();
}

}  // namespace

void InstallRuntimeHandlers(RuntimeHandler pure_call, RuntimeHandler invalid_parameter) {
  g_invalid_parameter = invalid_parameter;
  _set_purecall_handler(pure_call);
  _set_invalid_parameter_handler(OnInvalidParameter);
}

}  // namespace zorvplatform::os
