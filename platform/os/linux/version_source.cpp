// Linux has no reader of version records: the library reads images itself.
#include "platform/os/version_source.h"

namespace zorvplatform::os {

std::optional<std::vector<unsigned char>> SystemVersionRecord(const std::string&) { return std::nullopt; }

}  // namespace zorvplatform::os
