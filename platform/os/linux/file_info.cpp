// Linux: status of paths and open files, write permission, and the kind
// and free space of file systems (statfs, sysfs and /proc/self/mountinfo).
#include "platform/os/file_info.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <sstream>

#include "platform/os/linux/drive_kind.h"
#include "platform/os/linux/posix_file.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os {

// ---- status

Result<FileStatus> PathStatus(const std::string& path, bool follow_links) {
  struct stat st {};
  if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return Status(errno);
  return linux_backend::StatusFrom(st);
}

Result<FileStatus> HandleStatus(FileHandle handle) {
  struct stat st {};
  if (::fstat(linux_backend::Fd(handle), &st) != 0) return Status(errno);
  return linux_backend::StatusFrom(st);
}

Status SetWritable(const std::string& path, bool writable) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Status(errno);
  mode_t mode = st.st_mode & 07777;
  mode = writable ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
  return ::chmod(path.c_str(), mode) == 0 ? Status() : Status(errno);
}

// ---- drives

namespace {

// Magic numbers that <linux/magic.h> may lack on older kernels.
constexpr std::uint64_t kSmb2Magic = 0xFE534D42;
constexpr std::uint64_t kKafsMagic = 0x6B414653;
constexpr std::uint64_t kUdfMagic = 0x15013346;

bool IsNetworkMagic(std::uint64_t magic) {
  switch (magic) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case static_cast<std::uint32_t>(CIFS_SUPER_MAGIC):
    case kSmb2Magic:
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case kKafsMagic:
    case CODA_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// FUSE file systems that reach their data over a network, by the subtype
// that follows "fuse." in the mount type.
bool IsNetworkFuse(std::string_view mountType) {
  constexpr std::string_view kPrefix = "fuse.";
  if (mountType.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view subtype = mountType.substr(kPrefix.size());
  constexpr std::string_view kNetwork[] = {
      "sshfs",    "s3fs",  "gcsfuse", "rclone", "glusterfs", "ceph-fuse", "curlftpfs", "davfs",
      "smbnetfs", "afpfs", "juicefs", "goofys", "cvmfs2",    "blobfuse",  "blobfuse2", "nfs-ganesha",
  };
  for (std::string_view name : kNetwork)
    if (subtype == name) return true;
  return false;
}

// The first line of a small sysfs file; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::string bytes;
  if (linux_backend::ReadFileStart(path.c_str(), 4096, true, bytes) != 0) return {};
  return bytes.substr(0, bytes.find('\n'));
}

// More than any mount table holds on a real system.
constexpr std::size_t kMaxMountTable = std::size_t{16} << 20;

// The mount type and source of the mount whose device is `device`, from
// /proc/self/mountinfo; false when there is none.
bool FindMount(dev_t device, std::string& type, std::string& source) {
  std::string table;
  if (linux_backend::ReadFileStart("/proc/self/mountinfo", kMaxMountTable, true, table) != 0) return false;
  std::istringstream in(table);
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mountpoint options [optional...] - type source options
    std::istringstream fields(line);
    std::string id, parent, dev;
    fields >> id >> parent >> dev;
    if (dev != wanted) continue;
    std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    tail >> type >> source;
    return true;
  }
  return false;
}

// True when the block device `device` (or, for a partition, its disk) is
// flagged removable.
bool IsRemovableBlockDevice(dev_t device) {
  if (major(device) == 0) return false;
  const std::string base =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string flag = FirstLine(base + "/removable");
  if (flag.empty()) flag = FirstLine(base + "/../removable");  // a partition: ask its disk
  return flag == "1";
}

// Cuts the last component from an absolute path: "/a/b" becomes "/a", "/a"
// becomes "/".
void StripLastComponent(std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  std::size_t slash = end == std::string::npos ? std::string::npos : path.rfind('/', end);
  std::size_t keep = slash == std::string::npos ? std::string::npos : path.find_last_not_of('/', slash);
  path.resize(keep == std::string::npos ? 1 : keep + 1);
}

// A name that crosses the system boundary must not hold a zero byte: the
// system would see only the text before it.
bool IsSystemName(const std::string& path) { return path.find('\0') == std::string::npos; }

}  // namespace

namespace linux_backend {

FileSystemKind ClassifyFileSystem(std::uint64_t magic, std::string_view mountType, bool removableDevice) {
  if (IsNetworkMagic(magic)) return FileSystemKind::Network;
  if (magic == FUSE_SUPER_MAGIC && IsNetworkFuse(mountType)) return FileSystemKind::Network;
  if (magic == ISOFS_SUPER_MAGIC || magic == kUdfMagic) return FileSystemKind::CdRom;
  if (magic == TMPFS_MAGIC || magic == RAMFS_MAGIC) return FileSystemKind::RamDisk;
  if (removableDevice) return FileSystemKind::Removable;
  return FileSystemKind::Fixed;
}

}  // namespace linux_backend

FileSystemKind FileSystemKindOf(const std::string& path) {
  if (path.empty() || path[0] != '/' || !IsSystemName(path)) return FileSystemKind::Unknown;
  std::string probe = path;
  if (probe.size() >= PATH_MAX) {
    // No longer name can exist; start from the longest prefix the system takes.
    probe.resize(PATH_MAX);
    StripLastComponent(probe);
  }
  struct statfs fs {};
  struct stat st {};
  for (;;) {
    if (statfs(probe.c_str(), &fs) == 0 && stat(probe.c_str(), &st) == 0) break;
    int error = errno;
    bool strip =
        error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP || error == EACCES;
    if (!strip || probe == "/") return FileSystemKind::Unknown;
    StripLastComponent(probe);
  }
  const auto magic = static_cast<std::uint64_t>(static_cast<std::uint32_t>(fs.f_type));
  std::string type, source;
  dev_t device = st.st_dev;
  bool needMount = magic == FUSE_SUPER_MAGIC || major(device) == 0;
  if (needMount && FindMount(device, type, source) && major(device) == 0 &&
      source.compare(0, 5, "/dev/") == 0) {
    // File systems with anonymous device numbers (btrfs, fuseblk) name
    // their block device as the mount source.
    struct stat dev {};
    if (stat(source.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode)) device = dev.st_rdev;
  }
  return linux_backend::ClassifyFileSystem(magic, type, IsRemovableBlockDevice(device));
}

Result<std::uint64_t> FreeBytesAvailable(const std::string& path) {
  if (!IsSystemName(path)) return Status(EINVAL);
  struct statvfs vfs {};
  if (linux_backend::RetryOnInterrupt([&] { return ::statvfs(path.c_str(), &vfs); }) != 0)
    return Status(errno);
  std::uint64_t product;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(vfs.f_bavail),
                             static_cast<std::uint64_t>(vfs.f_frsize), &product) ||
      product == ~std::uint64_t{0})
    product = ~std::uint64_t{0} - 1;  // all bits set means failure
  return product;
}

}  // namespace zorvplatform::os
