// Version records as the system reads them, where it has a reader of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvplatform::os {

// The version record (the VS_VERSIONINFO block) of the executable file at
// `path`, read by the system: an empty block when the file has none or
// cannot be read. Nothing when the system has no such reader and the
// library reads the file itself.
std::optional<std::vector<unsigned char>> SystemVersionRecord(const std::string& path);

}  // namespace zorvplatform::os
