// Linux has no natural order of its own: the library's order applies.
#include "platform/os/natural_order.h"

namespace zorvplatform::os {

std::optional<int> SystemNaturalCompare(const WCHAR*, const WCHAR*) { return std::nullopt; }

}  // namespace zorvplatform::os
