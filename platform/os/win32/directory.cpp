// Windows: directory reading with FindFirstFileW/FindNextFileW, making and
// removing directories, and the current directory.
#include "platform/os/directory.h"

#include <windows.h>

#include "platform/os/win32/system_path.h"
#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {

using win32::IsSystemName;
using win32::LastError;

namespace {

bool IsDotOrDotDot(const WCHAR* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

}  // namespace

// The search handle walks the directory; the path stays for the entries'
// status and for opening subdirectories.
struct DirectoryReader::State {
  std::string path;
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool pending = false;  // `data` holds an entry not yet reported
  std::string name;      // the reported entry's UTF-8 name

  ~State() { CloseFind(); }
  void CloseFind() {
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    find = INVALID_HANDLE_VALUE;
    pending = false;
  }

  // Starts the search once the attributes of `path` are known.
  Status Start(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Status(kErrorNotDirectory);
    const WString pattern = win32::SystemPath(win32::JoinPath(path, "*"));
    find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                            FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      // A drive's root lists neither "." nor "..": empty, it has no entry.
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES
                 ? Status()
                 : Status(static_cast<ErrorCode>(error));
    }
    pending = true;
    return Status();
  }
};

DirectoryReader::DirectoryReader() = default;
DirectoryReader::~DirectoryReader() = default;
DirectoryReader::DirectoryReader(DirectoryReader&& other) noexcept = default;
DirectoryReader& DirectoryReader::operator=(DirectoryReader&& other) noexcept = default;

Status DirectoryReader::Open(const std::string& path) {
  Close();
  if (path.empty() || !IsSystemName(path))
    return Status(path.empty() ? kErrorNotFound : kErrorInvalidArgument);
  auto state = std::make_unique<State>();
  state->path = path;
  Status status = state->Start(GetFileAttributesW(win32::SystemPath(path).c_str()));
  if (status) state_ = std::move(state);
  return status;
}

Status DirectoryReader::OpenChild(const DirectoryReader& parent, std::string_view name) {
  Close();
  if (!parent.IsOpen()) return Status(kErrorBadHandle);
  if (name.empty() || !IsSystemName(name) || name.find_first_of("\\/") != std::string_view::npos)
    return Status(kErrorInvalidArgument);
  auto state = std::make_unique<State>();
  state->path = win32::JoinPath(parent.state_->path, name);
  // A link (or junction) is not entered: a walk stays inside its tree. The
  // same attributes tell whether it is a directory at all.
  const DWORD attributes = GetFileAttributesW(win32::SystemPath(state->path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Status(ERROR_CANT_RESOLVE_FILENAME);
  Status status = state->Start(attributes);
  if (status) state_ = std::move(state);
  return status;
}

bool DirectoryReader::IsOpen() const { return state_ != nullptr; }

bool DirectoryReader::Next(DirectoryEntry& entry) {
  if (!IsOpen()) return false;
  State& s = *state_;
  for (;;) {
    if (!s.pending) {
      if (s.find == INVALID_HANDLE_VALUE || !FindNextFileW(s.find, &s.data)) {
        s.CloseFind();  // the end, or a read error: the search's memory goes
        return false;
      }
    }
    s.pending = false;
    if (IsDotOrDotDot(s.data.cFileName)) continue;
    s.name = win32::Utf8(s.data.cFileName);
    entry.name = s.name;
    const DWORD attributes = s.data.dwFileAttributes;
    entry.is_directory =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    return true;
  }
}

Result<FileStatus> DirectoryReader::EntryStatus(std::string_view name, bool follow_links) const {
  if (!IsOpen()) return Status(kErrorBadHandle);
  if (!IsSystemName(name)) return Status(kErrorInvalidArgument);
  return PathStatus(win32::JoinPath(state_->path, name), follow_links);
}

void DirectoryReader::Close() { state_.reset(); }

Status MakeDirectory(const std::string& path) {
  if (!IsSystemName(path)) return Status(kErrorInvalidArgument);
  // "a." would make "a".
  if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
  return CreateDirectoryW(win32::SystemPath(path).c_str(), nullptr) ? Status() : LastError();
}

Status RemoveEmptyDirectory(const std::string& path) {
  if (!IsSystemName(path)) return Status(kErrorInvalidArgument);
  if (!win32::NamesAFile(path)) return Status(ERROR_INVALID_NAME);
  return RemoveDirectoryW(win32::SystemPath(path).c_str()) ? Status() : LastError();
}

Result<std::string> CurrentDirectory() {
  WString buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD units = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (units == 0) return LastError();
    if (units < buffer.size()) {
      buffer.resize(units);
      return win32::Utf8(buffer);
    }
    buffer.resize(units);  // the size it needs, with its terminator
  }
}

}  // namespace zorvplatform::os
