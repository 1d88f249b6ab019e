// File functions: existence, moving, deleting, size, read-only state, write
// time and the validity of a file object.
#include "platform/os/file.h"

#include "libplatform/files.h"
#include "platform/base/native_name.h"
#include "platform/fs/file_names.h"
#include "platform/fs/search_pattern.h"
#include "platform/os/directory.h"
#include "platform/os/file_info.h"
#include "platform/os/path_separator.h"

namespace zorvplatform {

namespace {

FILETIME ToFileTime(const os::FileStatus& status) {
  return FILETIME{static_cast<DWORD>(status.write_ticks), static_cast<DWORD>(status.write_ticks >> 32)};
}

bool Exists(zorvplatform::WStringView path) { return os::PathStatus(NativeName(path)).ok(); }

}  // namespace

bool IsPathUNCShare(const WCHAR* path) {
  // Only the system's own separator counts here.
  const WCHAR separator = os::kPathSeparator;
  zorvplatform::WStringView p = fs::View(path);
  if (p.size() < 5 || p[0] != separator || p[1] != separator) return false;
  // Trailing separators go; every run of separators counts as one.
  while (!p.empty() && p.back() == separator) p.remove_suffix(1);
  zorvplatform::WString folded;
  for (WCHAR c : p)
    if (c != separator || folded.empty() || folded.back() != separator) folded += c;
  std::size_t server_end = folded.find(separator, 1);
  return server_end != zorvplatform::WString::npos &&
         folded.find(separator, server_end + 1) == zorvplatform::WString::npos;
}

bool FileExists(const WCHAR* path) {
  zorvplatform::WStringView p = fs::View(path);
  if (p.empty()) return false;
  // A share's root keeps its separator, as a drive root does.
  if (os::IsPathSeparator(p.back()) && !IsPathUNCShare(path)) p = fs::WithoutTrailingSeparators(p);
  return Exists(p);
}

bool FileMove(const WCHAR* from, const WCHAR* to) {
  if (from == nullptr || to == nullptr) return false;
  return os::MoveNoReplace(NativeName(fs::View(from)), NativeName(fs::View(to))).ok();
}

void FileDelete(const WCHAR* path) {
  // A read-only file goes too. Its read-only state is cleared only where the
  // system would refuse the deletion for it, and only on the name itself,
  // never on what a link points to.
  if (FileExists(path)) (void)os::RemoveFileEvenIfReadOnly(NativeName(fs::View(path)));
}

unsigned long long FileSize(const WCHAR* path) {
  zorvplatform::WStringView p = fs::View(path);
  if (p.empty()) return 0;
  auto status = os::PathStatus(NativeName(p));
  if (!status || status->is_directory) return 0;
  return status->size;
}

namespace {

// Gives or takes write permission when the file has the other state.
void SetWritable(const WCHAR* path, bool writable) {
  if (!FileExists(path)) return;
  const std::string native = NativeName(fs::View(path));
  auto status = os::PathStatus(native);
  if (status && status->owner_writable != writable) (void)os::SetWritable(native, writable);
}

}  // namespace

void FileMakeWriteable(const WCHAR* path) { SetWritable(path, true); }

void FileMakeReadOnly(const WCHAR* path) { SetWritable(path, false); }

FILETIME GetLastModificationTime(const WCHAR* path) {
  zorvplatform::WStringView p = fs::View(path);
  if (p.empty()) return FILETIME{0, 0};
  std::size_t slash = fs::LastSeparator(p);
  zorvplatform::WStringView last = slash == zorvplatform::WStringView::npos ? p : p.substr(slash + 1);
  if (!fs::HasWildcards(last)) {
    auto status = os::PathStatus(NativeName(p));
    return status ? ToFileTime(*status) : FILETIME{0, 0};
  }
  // A folder that is a root keeps its separator.
  zorvplatform::WStringView folder = slash == zorvplatform::WStringView::npos ? _T(".")
                                     : slash == 0 || slash + 1 == os::DriveRootLength(p)
                                         ? p.substr(0, slash + 1)
                                         : p.substr(0, slash);
  fs::NamePattern pattern(NativeName(last));
  os::DirectoryReader reader;
  (void)reader.Open(NativeName(folder));
  os::DirectoryEntry entry;
  while (reader.Next(entry)) {
    if (!pattern.Matches(entry.name)) continue;
    // A link whose target is gone still has a time of its own.
    auto status = reader.EntryStatus(entry.name);
    if (!status) status = reader.EntryStatus(entry.name, false);
    if (status) return ToFileTime(*status);
    break;
  }
  return FILETIME{0, 0};
}

bool IsValidFile(const CFile& file) { return os::IsOpenHandle(file.m_hFile); }

}  // namespace zorvplatform
