// The Linux backend's classification of mounted file systems.
#include <gtest/gtest.h>

#include "platform/os/linux/drive_kind.h"

namespace {

using Kind = zorvplatform::os::FileSystemKind;
using zorvplatform::os::linux_backend::ClassifyFileSystem;

// Each row feeds ClassifyFileSystem one magic number, mount type and removable flag, and together
// the rows cover the precedence. The iso9660 row sets the removable flag and still expects CdRom.
// Among the fuse rows, only an exactly listed subtype gives Network, so "fuse.sshfsx" and
// "fuse.gvfsd-fuse" fall through to Fixed.
TEST(FileSystemKind, ByMagicMountTypeAndRemovableFlag) {
  struct Case {
    std::uint64_t magic;
    const char* mountType;
    bool removable;
    Kind expected;
  };
  const Case cases[] = {
      {0xEF53, "ext4", false, Kind::Fixed},
      {0xEF53, "ext4", true, Kind::Removable},
      {0x9123683E, "btrfs", false, Kind::Fixed},
      {0x6969, "nfs4", false, Kind::Network},
      {0xFF534D42, "cifs", false, Kind::Network},
      {0xFE534D42, "smb3", false, Kind::Network},
      {0x01021997, "9p", false, Kind::Network},
      {0x65735546, "fuse.sshfs", false, Kind::Network},
      {0x65735546, "fuse.rclone", false, Kind::Network},
      {0x65735546, "fuseblk", true, Kind::Removable},
      {0x65735546, "fuse.gvfsd-fuse", false, Kind::Fixed},
      {0x65735546, "fuse.sshfsx", false, Kind::Fixed},
      {0x9660, "iso9660", true, Kind::CdRom},
      {0x15013346, "udf", false, Kind::CdRom},
      {0x01021994, "tmpfs", false, Kind::RamDisk},
      {0x858458F6, "ramfs", false, Kind::RamDisk},
      {0x9FA0, "proc", false, Kind::Fixed},
  };
  for (const auto& c : cases) {
    // Labels any failure with the row's mount type, since the EXPECT_EQ message alone would not
    // tell which row failed.
    SCOPED_TRACE(c.mountType);
    EXPECT_EQ(ClassifyFileSystem(c.magic, c.mountType, c.removable), c.expected);
  }
}

}  // namespace
