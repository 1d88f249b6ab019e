// The separators of the system's paths: what the system writes between a
// path's components, and what it takes there.
#pragma once

#include "libplatform/framework.h"

namespace zorvplatform::os {

// '/' on Linux; '\' on Windows.
extern const WCHAR kPathSeparator;
// '/' on Linux; '\' and '/' on Windows.
bool IsPathSeparator(WCHAR c);

}  // namespace zorvplatform::os
