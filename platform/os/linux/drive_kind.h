// Linux backend: how a mounted file system's kind is told.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/file_info.h"

namespace zorvplatform::os::linux_backend {

// Classifies a file system by its statfs magic number, its mount type as
// /proc/self/mountinfo names it ("ext4", "fuse.sshfs"; only consulted for
// FUSE) and whether its block device is flagged removable. Network beats
// cdrom, cdrom beats ramdisk, ramdisk beats removable; the rest is fixed.
FileSystemKind ClassifyFileSystem(std::uint64_t magic, std::string_view mountType, bool removableDevice);

}  // namespace zorvplatform::os::linux_backend
