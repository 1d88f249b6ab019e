// The shell's logical string comparison, the order file browsers use.
#include "platform/os/natural_order.h"

#include <shlwapi.h>
#include <windows.h>

namespace zorvplatform::os {

std::optional<int> SystemNaturalCompare(const WCHAR* a, const WCHAR* b) { return StrCmpLogicalW(a, b); }

}  // namespace zorvplatform::os
