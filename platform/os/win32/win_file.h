// Windows backend: what its file code shares about handles, errors, paths
// and positioned reads and writes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "libplatform/framework.h"
#include "platform/os/error.h"
#include "platform/os/file_info.h"
#include "platform/os/win32/system_path.h"
#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os::win32 {

// A FileHandle is the HANDLE's value; kNoFile is INVALID_HANDLE_VALUE.
inline HANDLE Native(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}
inline FileHandle HandleOf(HANDLE handle) {
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(handle));
}

// The calling thread's last system error as a Status; a failure that left no
// code is a general failure, never a success.
inline Status LastError() {
  const DWORD error = ::GetLastError();
  return Status(error == 0 ? ERROR_GEN_FAILURE : static_cast<ErrorCode>(error));
}

// A UTF-8 path as the system's zero-terminated UTF-16, in the long form
// when it is too long for the classic limit (SystemPath).
inline std::wstring WidePath(const std::string& path) {
  const WString wide = SystemPath(path);
  return std::wstring(wide.begin(), wide.end());
}

// The identity of an open file: its volume and its file index there.
inline bool IdentityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Attributes of what `path` names, INVALID_FILE_ATTRIBUTES when it cannot be
// had.
inline DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(WidePath(path).c_str()); }

inline bool IsDirectoryPath(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Writes that take nothing in a row before a write counts as failed.
inline constexpr int kMaxIdleWrites = 8;
// The largest piece one ReadFile or WriteFile call is given.
inline constexpr std::size_t kMaxPiece = 1u << 30;

inline DWORD PieceOf(std::size_t count) { return static_cast<DWORD>(count < kMaxPiece ? count : kMaxPiece); }

// Reads up to `count` bytes at `offset` (fewer only at the end of the file);
// the file position moves.
inline Result<std::size_t> ReadAllAt(HANDLE handle, void* data, std::size_t count, std::uint64_t offset) {
  auto* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD n = 0;
    if (!::ReadFile(handle, out + done, PieceOf(count - done), &n, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Writes all `count` bytes at `offset`; the file position moves.
inline Status WriteAllAt(HANDLE handle, const void* data, std::size_t count, std::uint64_t offset) {
  const auto* in = static_cast<const char*>(data);
  int idle = 0;
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    if (!::WriteFile(handle, in, PieceOf(count), &n, &at)) return LastError();
    if (n == 0) {
      if (++idle == kMaxIdleWrites) return Status(ERROR_IO_DEVICE);
      continue;
    }
    idle = 0;
    in += n;
    offset += n;
    count -= n;
  }
  return Status();
}

// Cuts or extends the file without moving its position.
inline Status SetLength(HANDLE handle, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX)) return Status(ERROR_INVALID_PARAMETER);
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) ? Status() : LastError();
}

}  // namespace zorvplatform::os::win32
