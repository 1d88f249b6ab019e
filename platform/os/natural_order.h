// The system's own natural order of names ("file2" before "file10"), where
// the system has one.
#pragma once

#include <optional>

#include "libplatform/framework.h"

namespace zorvplatform::os {

// The system's natural comparison of two zero-terminated texts (negative,
// 0 or positive), or nothing when the system has none and the library
// orders by itself.
std::optional<int> SystemNaturalCompare(const WCHAR* a, const WCHAR* b);

}  // namespace zorvplatform::os
