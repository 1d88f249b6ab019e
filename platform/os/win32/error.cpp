// Windows: GetLastError() values and their causes.
#include "platform/os/error.h"

#include <windows.h>

namespace zorvplatform::os {
namespace {
// Newer codes than the MinGW headers know.
constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr DWORD kDiskQuotaExceeded = 1295;     // ERROR_DISK_QUOTA_EXCEEDED
}  // namespace

// Each portable code is a system code that CauseOf maps back: kErrorWouldBlock gives
// SharingViolation, kErrorIsDirectory and kErrorExists give AccessDenied, and
// kErrorInvalidArgument and kErrorNotDirectory give BadPath.
const ErrorCode kErrorNotFound = ERROR_FILE_NOT_FOUND;
const ErrorCode kErrorBadHandle = ERROR_INVALID_HANDLE;
const ErrorCode kErrorInvalidArgument = ERROR_INVALID_PARAMETER;
const ErrorCode kErrorWouldBlock = ERROR_SHARING_VIOLATION;
const ErrorCode kErrorNotDirectory = ERROR_DIRECTORY;
const ErrorCode kErrorIsDirectory = kDirectoryNotSupported;
const ErrorCode kErrorExists = ERROR_ALREADY_EXISTS;
const ErrorCode kErrorAccessDenied = ERROR_ACCESS_DENIED;
const ErrorCode kErrorNoSpace = ERROR_DISK_FULL;
const ErrorCode kErrorIo = ERROR_IO_DEVICE;

// Many system codes fold into one Cause. NO_ERROR gives None, and any code not listed gives
// Generic. For example, ERROR_INVALID_PARAMETER counts as a bad path, not as a cause of its own.
Cause CauseOf(ErrorCode error) {
  switch (error) {
    case NO_ERROR:
      return Cause::None;
    case ERROR_FILE_NOT_FOUND:
      return Cause::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return Cause::BadPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return Cause::TooManyOpenFiles;
    // Refusals to create, to replace an existing name, or to treat a directory as a file all count
    // as denied access.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
    case kDirectoryNotSupported:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING:
      return Cause::AccessDenied;
    case ERROR_INVALID_HANDLE:
      return Cause::InvalidFile;
    // Removing the current or a busy directory gets its own cause.
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_BUSY:
      return Cause::RemoveCurrentDir;
    // The end of a directory listing is reported as DirectoryFull.
    case ERROR_NO_MORE_FILES:
      return Cause::DirectoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return Cause::BadSeek;
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return Cause::HardIO;
    case ERROR_SHARING_VIOLATION:
      return Cause::SharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED:
    case ERROR_DRIVE_LOCKED:
      return Cause::LockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
      return Cause::DiskFull;
    case ERROR_HANDLE_EOF:
      return Cause::EndOfFile;
    default:
      return Cause::Generic;
  }
}

std::string MessageOf(ErrorCode error) {
  // The system's text in the user's language, as UTF-8; FormatMessageW ends
  // it with a line break, which goes.
  WCHAR* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the pointer
  // it is given, hence the cast of &text. Language 0 lets the system choose the language.
  DWORD units = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<WCHAR*>(&text), 0, nullptr);
  // An unknown code yields an empty string. Nothing was allocated then, so there is nothing to
  // free.
  if (units == 0 || text == nullptr) return {};
  while (units > 0 && (text[units - 1] == L'\r' || text[units - 1] == L'\n')) --units;
  std::string message;
  // The first call only measures. Passing units rather than -1 converts no terminator, so the
  // string holds just the text. If the size comes back as 0, the message stays empty but the
  // buffer is still freed below.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  if (bytes > 0) {
    message.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), message.data(), bytes, nullptr, nullptr);
  }
  LocalFree(text);
  return message;
}

}  // namespace zorvplatform::os
