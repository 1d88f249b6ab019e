// Windows: files opened with the system's share modes, reading and writing,
// names, and the C runtime's Unicode text streams.
#include "platform/os/file.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {

using win32::HandleOf;
using win32::LastError;
using win32::Native;
using win32::WidePath;

namespace {

// Every open lets others rename or delete the file (FILE_SHARE_DELETE), so
// that a saver can put a new file in place of one that is open, as it can
// on Linux; reading and writing follow the sharing asked for.
DWORD ShareModeOf(Sharing sharing) {
  switch (sharing) {
    case Sharing::None:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Sharing::DenyWrite:
      return FILE_SHARE_READ | FILE_SHARE_DELETE;
    case Sharing::Exclusive:
      return FILE_SHARE_DELETE;
  }
  return 0;
}

// A refused open of a directory is reported as such.
Status OpenFailure(const std::string& path) {
  const Status failure = LastError();
  if (failure.error() == ERROR_ACCESS_DENIED && win32::IsDirectoryPath(path))
    return Status(kErrorIsDirectory);
  return failure;
}

}  // namespace

// ---- opening with share modes

Result<FileHandle> OpenShared(const std::string& path, const OpenRequest& request) {
  // A device name or a trailing dot would open something else than the
  // file the path spells.
  if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
  DWORD access = request.access == Access::Read    ? GENERIC_READ
                 : request.access == Access::Write ? GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (request.create)
    disposition = request.truncate ? CREATE_ALWAYS : OPEN_ALWAYS;
  else if (request.truncate) {
    disposition = TRUNCATE_EXISTING;
    access |= GENERIC_WRITE;  // the system cuts a file only for a writer
  }
  // The sharing of others is checked before anything is created or cut, so a
  // conflicting open changes nothing.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), access, ShareModeOf(request.sharing), nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenFailure(path);
  return HandleOf(handle);
}

bool IsOpenHandle(FileHandle handle) { return handle != kNoFile && Native(handle) != nullptr; }

// ---- reading and writing

Result<std::size_t> ReadFull(FileHandle handle, void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    auto n = ReadSome(handle, out + done, count - done);
    if (!n) return n;
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

Result<std::size_t> ReadSome(FileHandle handle, void* buffer, std::size_t count) {
  DWORD n = 0;
  if (!::ReadFile(Native(handle), buffer, win32::PieceOf(count), &n, nullptr)) {
    const DWORD error = ::GetLastError();
    // The end of a file or of a pipe whose writer is gone.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return std::size_t{0};
    return LastError();
  }
  return static_cast<std::size_t>(n);
}

Status WriteFull(FileHandle handle, const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  int idle = 0;
  while (count > 0) {
    DWORD n = 0;
    if (!::WriteFile(Native(handle), in, win32::PieceOf(count), &n, nullptr)) return LastError();
    // A write that takes nothing makes no progress; a few in a row are a
    // failure rather than a reason to spin.
    if (n == 0) {
      if (++idle == win32::kMaxIdleWrites) return Status(ERROR_IO_DEVICE);
      continue;
    }
    idle = 0;
    in += n;
    count -= n;
  }
  return Status();
}

Result<std::uint64_t> SeekFile(FileHandle handle, std::int64_t offset, SeekFrom from) {
  const DWORD method = from == SeekFrom::Begin     ? FILE_BEGIN
                       : from == SeekFrom::Current ? FILE_CURRENT
                                                   : FILE_END;
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(Native(handle), distance, &position, method)) {
    // A position before the start is an argument the system refuses.
    if (::GetLastError() == ERROR_NEGATIVE_SEEK) return Status(kErrorInvalidArgument);
    return LastError();
  }
  return static_cast<std::uint64_t>(position.QuadPart);
}

Result<std::uint64_t> FileLength(FileHandle handle) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Native(handle), &size)) return LastError();
  return static_cast<std::uint64_t>(size.QuadPart);
}

Status SetFileLength(FileHandle handle, std::uint64_t length) {
  return win32::SetLength(Native(handle), length);
}

Status FlushFile(FileHandle handle) { return ::FlushFileBuffers(Native(handle)) ? Status() : LastError(); }

Status CloseFile(FileHandle handle) {
  if (!IsOpenHandle(handle)) return Status(kErrorBadHandle);
  return ::CloseHandle(Native(handle)) ? Status() : LastError();
}

// ---- names

Status RemoveFile(const std::string& path) {
  // "a." would remove "a".
  if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A symbolic link to a directory goes as a directory does; the
    // directory it points to stays.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Status(kErrorIsDirectory);
    return ::RemoveDirectoryW(wide.c_str()) ? Status() : LastError();
  }
  return ::DeleteFileW(wide.c_str()) ? Status() : LastError();
}

Status RemoveFileEvenIfReadOnly(const std::string& path) {
  const Status removed = RemoveFile(path);
  if (removed || removed.error() != ERROR_ACCESS_DENIED) return removed;
  // The attributes of the name itself: those of a link, not of its target.
  const std::wstring wide = WidePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return removed;
  const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (!::SetFileAttributesW(wide.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL)) return removed;
  if (::DeleteFileW(wide.c_str())) return Status();
  const Status failure = LastError();
  (void)::SetFileAttributesW(wide.c_str(), attributes);  // the file stays as it was
  return failure;
}

Status RenameFile(const std::string& from, const std::string& to) {
  if (!win32::NamesAFile(to)) return Status(ERROR_INVALID_NAME);
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return Status();
  const Status failure = LastError();
  if (failure.error() == ERROR_ACCESS_DENIED && win32::IsDirectoryPath(to) && !win32::IsDirectoryPath(from))
    return Status(kErrorIsDirectory);
  return failure;
}

Status MoveNoReplace(const std::string& from, const std::string& to) {
  if (!win32::NamesAFile(to)) return Status(ERROR_INVALID_NAME);
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) return Status();
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Status(kErrorExists);
  return Status(static_cast<ErrorCode>(error));
}

bool IsOpenFileAt(FileHandle handle, const std::string& path) {
  FileIdentity open, named;
  if (!win32::IdentityOf(Native(handle), open)) return false;
  // Attributes only: this open conflicts with nobody's sharing.
  HANDLE probe = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  const bool known = win32::IdentityOf(probe, named);
  ::CloseHandle(probe);
  return known && open == named;
}

// ---- text streams

std::FILE* OpenTextStream(const std::string& path, TextOpen mode) {
  // The C runtime's Unicode text mode does the work: UTF-8 on disk with its
  // byte-order mark, UTF-16 units in memory, CR LF line ends.
  const wchar_t* fopenMode = mode == TextOpen::Read    ? L"r,ccs=UTF-8"
                             : mode == TextOpen::Write ? L"w,ccs=UTF-8"
                                                       : L"a,ccs=UTF-8";
  if (path.empty()) return nullptr;
  return ::_wfopen(WidePath(path).c_str(), fopenMode);
}

char16_t ReadTextUnit(std::FILE* stream) {
  const wint_t unit = std::fgetwc(stream);
  return unit == WEOF ? char16_t{0xFFFF} : static_cast<char16_t>(unit);
}

bool CloseTextStream(std::FILE* stream) {
  // A write that failed earlier has lost its data as surely as a failed
  // final flush.
  const bool failedBefore = std::ferror(stream) != 0;
  return std::fclose(stream) == 0 && !failedBefore;
}

}  // namespace zorvplatform::os
