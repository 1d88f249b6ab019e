// Windows: writing whole files so that a failure loses nothing: replacing a
// file's content through a renamed new file (or in place, with room
// reserved first), and creating a file complete.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {

using win32::LastError;
using win32::Native;
using win32::WidePath;

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void SplitFolder(const std::string& path, std::string& folder, std::string& name) {
  std::size_t cut = std::string::npos;
  for (std::size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) {
      cut = i;
      break;
    }
  }
  if (cut == std::string::npos) {
    // "C:name" lies in the drive's current folder.
    const bool drive = path.size() >= 2 && path[1] == ':';
    folder = drive ? path.substr(0, 2) : std::string();
    name = drive ? path.substr(2) : path;
  } else {
    folder = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

// The path that `path` ends at once symbolic links are followed; `path`
// itself when it names no link or the final path cannot be had.
std::string ResolvedPath(const std::string& path) {
  const DWORD attributes = win32::AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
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

std::string RandomSuffix() {
  unsigned char bytes[6] = {};
  if (!RandomBytes(bytes, sizeof bytes)) {
    // Unlikely; the tick count and thread still keep names apart.
    const unsigned long long mix =
        ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentThreadId()) << 20);
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
  }
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// Errors that mean "not allowed here" rather than "went wrong".
bool IsRefusal(ErrorCode error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_WRITE_PROTECT;
}

// A new, empty file in a folder that nobody else may read or write while
// it is made, under a name (".NAME.XXXXXXXXXXXX.tmp") that tells what it
// belongs to. It may be renamed while open.
struct Temporary {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;

  Temporary() = default;
  Temporary(Temporary&& other) noexcept : handle(other.handle), path(std::move(other.path)) {
    other.handle = INVALID_HANDLE_VALUE;
    other.path.clear();
  }
  Temporary& operator=(Temporary&& other) noexcept {
    if (this != &other) {
      Discard();
      handle = other.handle;
      path = std::move(other.path);
      other.handle = INVALID_HANDLE_VALUE;
      other.path.clear();
    }
    return *this;
  }
  ~Temporary() { Discard(); }

  void Close() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  // Closes and removes the file (when it is still there).
  void Discard() {
    Close();
    if (!path.empty()) ::DeleteFileW(WidePath(path).c_str());
    path.clear();
  }
  // The file was put in place: it is no longer ours to remove.
  void Keep() {
    Close();
    path.clear();
  }
};

Result<Temporary> CreateTemporary(const std::string& folder, const std::string& name, DWORD attributes) {
  // A prefix of the original is enough to tell what the file belongs to.
  const std::string stem = "." + name.substr(0, 200) + ".";
  Status failure(ERROR_ALREADY_EXISTS);
  for (int attempt = 0; attempt < 100; ++attempt) {
    Temporary temp;
    temp.path = folder + stem + RandomSuffix() + ".tmp";
    temp.handle = ::CreateFileW(WidePath(temp.path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
    if (temp.handle != INVALID_HANDLE_VALUE) return temp;
    failure = LastError();
    temp.path.clear();
    if (failure.error() != ERROR_ALREADY_EXISTS && failure.error() != ERROR_FILE_EXISTS) break;
  }
  return failure;
}

// Writes the content into `temp` and flushes it; removes it on failure.
Status Fill(Temporary& temp, const void* data, std::size_t count) {
  Status status = WriteFull(win32::HandleOf(temp.handle), data, count);
  if (status && !::FlushFileBuffers(temp.handle)) status = LastError();
  if (!status) temp.Discard();
  return status;
}

// Rewrites the open file with the new content in place. Room for the new
// content is had before an old byte changes, so a full disk or quota leaves
// the old content; a write or flush that fails later writes the old content
// back. The file position stays where it was.
Status RewriteInPlace(HANDLE handle, const void* data, std::size_t count) {
  LARGE_INTEGER size{}, zero{}, position{};
  if (!::GetFileSizeEx(handle, &size) || !::SetFilePointerEx(handle, zero, &position, FILE_CURRENT))
    return LastError();
  const auto oldSize = static_cast<std::size_t>(size.QuadPart);
  std::string old(oldSize, '\0');
  auto read = win32::ReadAllAt(handle, old.data(), old.size(), 0);
  if (!read) return read.status();
  old.resize(*read);
  Status status;
  if (count > old.size()) {
    // The new content's tail goes past the old end first.
    const auto* tail = static_cast<const char*>(data) + old.size();
    status = win32::WriteAllAt(handle, tail, count - old.size(), old.size());
    if (!status) {
      (void)win32::SetLength(handle, old.size());
      (void)::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
      return status;
    }
  }
  status = win32::WriteAllAt(handle, data, count, 0);
  if (status && count < old.size()) status = win32::SetLength(handle, count);
  if (status && !::FlushFileBuffers(handle)) status = LastError();
  if (!status) {
    // Put the old content back; should that fail too, nothing more can be done.
    if (win32::WriteAllAt(handle, old.data(), old.size(), 0) && win32::SetLength(handle, old.size()))
      (void)::FlushFileBuffers(handle);
  }
  (void)::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return status;
}

// Renames the open file `temp` to `name` in its own folder, replacing a file
// there even while others hold it open, as long as they all let it be
// deleted: the file system's POSIX rename (systems since 2017). Older
// systems refuse it.
Status RenameOverOpenFile(const Temporary& temp, const std::string& name) {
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
  if (!::SetFileInformationByHandle(temp.handle, kRenameInfoEx, info, static_cast<DWORD>(buffer.size())))
    return LastError();
  return ::FlushFileBuffers(temp.handle) ? Status() : LastError();
}

// The attributes a replacement keeps of the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

Status ReplaceFileContent(FileHandle handle, const std::string& path, const void* data, std::size_t count) {
  BY_HANDLE_FILE_INFORMATION old{};
  if (!::GetFileInformationByHandle(Native(handle), &old)) return LastError();
  // A read-only file is not replaced by a writable one: its content is
  // rewritten through the handle its caller could open for writing.
  if ((old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return RewriteInPlace(Native(handle), data, count);
  std::string target = ResolvedPath(path), folder, name;
  SplitFolder(target, folder, name);
  const DWORD attributes = (old.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL;
  auto temp = CreateTemporary(folder, name, attributes);
  if (!temp) return IsRefusal(temp.error()) ? RewriteInPlace(Native(handle), data, count) : temp.status();
  if (Status filled = Fill(*temp, data, count); !filled) return filled;
  // The rename is written through, so the folder needs no flush of its own.
  if (!::MoveFileExW(WidePath(temp->path).c_str(), WidePath(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const Status failure = LastError();
    // A file that is open (the caller's own handle, too) cannot be replaced
    // by a plain rename; a system with POSIX renames replaces it all the same.
    // Otherwise, or when another opener does not let the file be renamed or
    // deleted, its content changes in place.
    if (!IsRefusal(failure.error())) {
      temp->Discard();
      return failure;
    }
    if (!RenameOverOpenFile(*temp, name)) {
      temp->Discard();
      return RewriteInPlace(Native(handle), data, count);
    }
  }
  temp->Keep();
  return Status();
}

// ---- new files

struct NewFile::State {
  std::string path;  // where the file goes
  Temporary temp;
  bool committed = false;
};

NewFile::NewFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
NewFile::NewFile(NewFile&& other) noexcept = default;
NewFile& NewFile::operator=(NewFile&& other) noexcept = default;
NewFile::~NewFile() {
  if (state_ && !state_->committed) state_->temp.Discard();
}

Result<NewFile> CreateNewFile(const std::string& path) {
  // It could never be put in place under a device name or a trailing dot.
  if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
  auto state = std::make_unique<NewFile::State>();
  state->path = path;
  std::string folder, name;
  SplitFolder(path, folder, name);
  auto temp = CreateTemporary(folder, name, FILE_ATTRIBUTE_NORMAL);
  if (!temp) return temp.status();
  state->temp = std::move(*temp);
  return NewFile(std::move(state));
}

Status CommitNewFile(NewFile& file, const void* data, std::size_t count) {
  NewFile::State& s = *file.state_;
  if (Status filled = Fill(s.temp, data, count); !filled) return filled;
  if (Status placed = MoveNoReplace(s.temp.path, s.path); !placed) {
    s.temp.Discard();
    return placed;
  }
  s.temp.Keep();
  s.committed = true;
  return Status();
}

}  // namespace zorvplatform::os
