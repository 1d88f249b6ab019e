// Windows: the system's steps of writing whole files (write_policy.h).
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/win32/win_file.h"
#include "platform/os/write_policy.h"

namespace zorvplatform::os {

using win32::LastError;
using win32::Native;
using win32::WidePath;

namespace {

// The attributes a replacement keeps of the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The last component of `path` (after its last separator or drive).
std::string NameOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) return path.substr(cut + 1);
  return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

// Runs `step`, which moves the file position, and puts the position back.
template <class Step>
auto KeepingPosition(HANDLE handle, Step&& step) -> decltype(step()) {
  LARGE_INTEGER zero{}, position{};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return LastError();
  auto result = step();
  (void)::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return result;
}

// Renames the open file `file` to `name` in its own folder, replacing a file
// there even while others hold it open, as long as they all let it be
// deleted: the file system's POSIX rename (systems since 2017). Older
// systems refuse it.
Status RenameOverOpenFile(HANDLE file, const std::string& name) {
  // FILE_RENAME_INFO with its flags word (FileRenameInfoEx), laid out as the
  // system reads it.
  struct RenameInfo {
    DWORD flags;
    HANDLE root;
    DWORD nameBytes;
    WCHAR name[1];
  };
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  const WString wide = win32::Wide(name);  // a name in the same folder, never a path
  std::vector<unsigned char> buffer(sizeof(RenameInfo) + wide.size() * sizeof(WCHAR));
  auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
  info->flags = kReplaceIfExists | kPosixSemantics;
  info->root = nullptr;
  info->nameBytes = static_cast<DWORD>(wide.size() * sizeof(WCHAR));
  std::copy(wide.begin(), wide.end(), info->name);
  if (!::SetFileInformationByHandle(file, kRenameInfoEx, info, static_cast<DWORD>(buffer.size())))
    return LastError();
  return ::FlushFileBuffers(file) ? Status() : LastError();
}

class WindowsWriteHooks final : public WriteHooks {
 public:
  Result<ReplacedFile> InspectReplaced(FileHandle handle) const override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Native(handle), &info)) return LastError();
    ReplacedFile replaced;
    replaced.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // A read-only file is not replaced by a writable one: its content is
    // rewritten through the handle its caller could open for writing.
    replaced.in_place_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    replaced.mode = info.dwFileAttributes & kKeptAttributes;
    return replaced;
  }

  std::string ResolveLinks(const std::string& path) const override {
    const DWORD attributes = win32::AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
      return path;
    HANDLE handle = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
      final.resize(n + 1);
      n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(handle);
    if (n == 0 || n >= final.size()) return path;
    final.resize(n);
    return win32::Utf8(WStringView(final.data(), final.size()));
  }

  Result<std::string> ResolveLinksForCreate(const std::string& path) const override {
    // A file could never be put in place under a device name or a trailing
    // dot.
    if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
    return path;
  }

  bool IsRefusal(ErrorCode error) const override {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_WRITE_PROTECT;
  }

  // Renames are written through: there is no folder to flush.
  Result<FileHandle> OpenFolder(const std::string&) const override { return kNoFile; }
  Status FlushFolder(FileHandle) const override { return Status(); }

  Result<FileHandle> CreateExclusive(const std::string& path, const ReplacedFile* replaced) const override {
    // Nobody else may read or write the file while it is made; it may be
    // renamed while open. A replacement keeps the old file's attributes.
    const DWORD attributes = (replaced != nullptr ? replaced->mode : 0) | FILE_ATTRIBUTE_NORMAL;
    HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return win32::HandleOf(handle);
    const Status failure = LastError();
    if (failure.error() == ERROR_FILE_EXISTS) return Status(kErrorExists);
    return failure;
  }

  // The attributes were given when the file was created; owners stay the
  // system's business.
  Status KeepOwner(FileHandle, const ReplacedFile&) const override { return Status(); }

  Result<std::size_t> ReadAt(FileHandle file, void* data, std::size_t count,
                             std::uint64_t offset) const override {
    return KeepingPosition(Native(file), [&] { return win32::ReadAllAt(Native(file), data, count, offset); });
  }

  Status WriteAt(FileHandle file, const void* data, std::size_t count, std::uint64_t offset) const override {
    return KeepingPosition(Native(file),
                           [&] { return win32::WriteAllAt(Native(file), data, count, offset); });
  }

  Result<bool> Reserve(FileHandle, std::uint64_t) const override { return false; }

  Status SetLength(FileHandle file, std::uint64_t length) const override {
    return win32::SetLength(Native(file), length);
  }

  Status Flush(FileHandle file) const override {
    return ::FlushFileBuffers(Native(file)) ? Status() : LastError();
  }

  void Close(FileHandle file) const override {
    if (file != kNoFile) ::CloseHandle(Native(file));
  }

  void Remove(const std::string& path) const override { ::DeleteFileW(WidePath(path).c_str()); }

  Result<bool> RenameOver(FileHandle file, const std::string& from, const std::string& to) const override {
    if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const Status failure = LastError();
    // A file that is open (the caller's own handle, too) cannot be replaced
    // by a plain rename; a system with POSIX renames replaces it all the same.
    // Otherwise, or when another opener does not let the file be renamed or
    // deleted, its content changes in place.
    if (!IsRefusal(failure.error())) return failure;
    return RenameOverOpenFile(Native(file), NameOf(to)).ok();
  }
};

}  // namespace

const WriteHooks& SystemWriteHooks() {
  static const WindowsWriteHooks hooks{};
  return hooks;
}

}  // namespace zorvplatform::os
