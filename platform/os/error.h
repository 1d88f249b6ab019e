// Errors of the operating-system layer.
//
// Every call of the layer reports failure the same way: a Status, or a
// Result<T> that holds either a value or the system error code that
// prevented it. A system error code is the system's own number (an errno
// value on Linux, a GetLastError() value on Windows); 0 means success. The
// families above never compare codes with system constants: they ask
// CauseOf for the library's cause, or use the portable names below.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zorvplatform::os {

using ErrorCode = int;

// Portable names for the system errors the families need to tell apart.
extern const ErrorCode kErrorNotFound;         // the name does not exist
extern const ErrorCode kErrorBadHandle;        // no open file behind a handle
extern const ErrorCode kErrorInvalidArgument;  // an argument the system refuses
extern const ErrorCode kErrorWouldBlock;       // a share lock held by another open
extern const ErrorCode kErrorNotDirectory;
extern const ErrorCode kErrorIsDirectory;
extern const ErrorCode kErrorExists;
extern const ErrorCode kErrorAccessDenied;
extern const ErrorCode kErrorNoSpace;
extern const ErrorCode kErrorIo;

// Success, or the system error code of a failure.
class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr explicit Status(ErrorCode error) : error_(error) {}
  constexpr bool ok() const { return error_ == 0; }
  constexpr explicit operator bool() const { return ok(); }
  constexpr ErrorCode error() const { return error_; }

 private:
  ErrorCode error_ = 0;
};

// A value, or the system error code that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit, as a return value
  // A failure; `failure` must not be ok().
  Result(Status failure) : error_(failure.ok() ? kErrorInvalidArgument : failure.error()) {}  // NOLINT
  bool ok() const { return error_ == 0; }
  explicit operator bool() const { return ok(); }
  ErrorCode error() const { return error_; }
  Status status() const { return Status(error_); }
  // The value; only when ok().
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  ErrorCode error_ = 0;
};

// The library's causes of a failed file operation; the values are the cause
// codes of CFileException.
enum class Cause : int {
  None = 0,
  Generic = 1,
  FileNotFound = 2,
  BadPath = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidFile = 6,
  RemoveCurrentDir = 7,
  DirectoryFull = 8,
  BadSeek = 9,
  HardIO = 10,
  SharingViolation = 11,
  LockViolation = 12,
  DiskFull = 13,
  EndOfFile = 14,
};

// The one mapping of system error codes to the library's causes.
Cause CauseOf(ErrorCode error);
// The system's message for an error code; empty when it has none.
std::string MessageOf(ErrorCode error);

}  // namespace zorvplatform::os
