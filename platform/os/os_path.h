// OS layer for paths: what the mounted file systems tell about a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvplatform::os {

enum class FileSystemKind { Unknown, Fixed, Removable, Network, CdRom, RamDisk };

// Classifies a file system by its statfs magic number, its mount type as
// /proc/self/mountinfo names it ("ext4", "fuse.sshfs"; only consulted for
// FUSE) and whether its block device is flagged removable. Network beats
// cdrom, cdrom beats ramdisk, ramdisk beats removable; the rest is fixed.
FileSystemKind ClassifyFileSystem(std::uint64_t magic, std::string_view mountType, bool removableDevice);

// The kind of the mounted file system that holds `path` (UTF-8, absolute),
// found through its nearest existing ancestor: components that are missing,
// not directories, too long, looping or not searchable are stripped from
// the end. Unknown when `path` is not absolute or the system fails
// otherwise.
FileSystemKind FileSystemKindOf(const std::string& path);

// Bytes that an unprivileged caller may still use on the file system that
// holds `path` (which must exist); false on failure. Saturates below ~0.
bool FreeBytesAvailable(const std::string& path, std::uint64_t& bytes);

// True when `path` names something that exists (stat, following links).
bool PathExists(const std::string& path);

}  // namespace zorvplatform::os
