// The library's own natural order, which _NaturalCompare gives where the
// system has none (and which the differential check holds against the
// system's where it has one).
#pragma once

#include "libplatform/framework.h"

namespace zorvplatform::natural {

// Negative, 0 or positive; the texts end at their first zero unit.
int Compare(const WCHAR* a, const WCHAR* b);

}  // namespace zorvplatform::natural
