// Linux: errno values and their causes.
#include "platform/os/error.h"

#include <cerrno>
#include <cstring>

namespace zorvplatform::os {

// Each portable error name is the errno value itself, so codes read from errno need no translation
// before they are compared with these.
const ErrorCode kErrorNotFound = ENOENT;
const ErrorCode kErrorBadHandle = EBADF;
const ErrorCode kErrorInvalidArgument = EINVAL;
const ErrorCode kErrorWouldBlock = EWOULDBLOCK;
const ErrorCode kErrorNotDirectory = ENOTDIR;
const ErrorCode kErrorIsDirectory = EISDIR;
const ErrorCode kErrorExists = EEXIST;
const ErrorCode kErrorAccessDenied = EACCES;
const ErrorCode kErrorNoSpace = ENOSPC;
const ErrorCode kErrorIo = EIO;

// Groups errno values into coarser causes, several codes sharing one: EEXIST and EISDIR both count
// as AccessDenied. Zero means no error, and any code not listed, negative ones included, becomes
// Generic.
Cause CauseOf(ErrorCode error) {
  switch (error) {
    case 0:
      return Cause::None;
    case ENOENT:
      return Cause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EXDEV:
      return Cause::BadPath;
    case EMFILE:
    case ENFILE:
      return Cause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return Cause::AccessDenied;
    case EBADF:
      return Cause::InvalidFile;
    case EBUSY:
      return Cause::RemoveCurrentDir;
    case EMLINK:
      return Cause::DirectoryFull;
    case ESPIPE:
    case EOVERFLOW:
      return Cause::BadSeek;
    case EIO:
    case ENXIO:
    case ENODEV:
      return Cause::HardIO;
    // A non-blocking flock refused by another holder fails with EWOULDBLOCK, so the share-mode
    // emulation's refusals surface as sharing violations.
    case EWOULDBLOCK:
      return Cause::SharingViolation;
    case EDEADLK:
    case ENOLCK:
      return Cause::LockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Cause::DiskFull;
    default:
      return Cause::Generic;
  }
}

std::string MessageOf(ErrorCode error) {
  // Codes glibc does not know print as "Unknown error N": those have no text.
  if (error < 0 || error > 4095) return {};
  char buffer[512];
  // This is the GNU strerror_r, which returns a char pointer that may point at its own text
  // instead of at buffer, so the result is taken from the return value.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  // 13 is the length of "Unknown error", so any message starting with it counts as unknown.
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return {};
  return text;
}

}  // namespace zorvplatform::os
