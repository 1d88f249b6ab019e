// Directory functions: existence, creating a path, emptiness and deleting a
// tree.
#include "platform/os/directory.h"

#include <vector>

#include "libplatform/files.h"
#include "platform/base/native_name.h"
#include "platform/fs/file_names.h"
#include "platform/os/file.h"
#include "platform/os/file_info.h"
#include "platform/os/path_separator.h"

namespace zorvplatform {

bool DirectoryExists(const WCHAR* path) {
  zorvplatform::WStringView p = fs::View(path);
  if (p.empty()) return false;
  // One trailing separator goes (one only); a root keeps its own.
  const std::size_t root = os::DriveRootLength(p);
  if (p.size() > (root > 0 ? root : 1) && os::IsPathSeparator(p.back())) p.remove_suffix(1);
  auto status = os::PathStatus(NativeName(p));
  return status && status->is_directory;
}

void CreatePath(const WCHAR* path) {
  zorvplatform::WStringView p = fs::View(path);
  if (p.empty() || FileExists(path)) return;
  // The missing ancestors, innermost first. A prefix that ends in a
  // separator creates nothing and exists exactly when the prefix without its
  // trailing separators does, so each run of separators is one cut.
  std::vector<zorvplatform::WStringView> missing{p};
  zorvplatform::WStringView current = p;
  for (;;) {
    std::size_t cut = fs::LastSeparator(current);
    if (cut == zorvplatform::WStringView::npos) break;
    while (cut > 0 && os::IsPathSeparator(current[cut - 1])) --cut;
    current = current.substr(0, cut);
    if (current.empty()) break;
    zorvplatform::WString copy(current);
    if (FileExists(copy.c_str())) break;
    missing.push_back(current);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!os::IsPathSeparator(it->back())) (void)os::MakeDirectory(NativeName(*it));
}

int IsDirectoryEmpty(const WCHAR* path) {
  if (fs::View(path).empty() || !FileExists(path)) return 1;
  struct FirstFile : CFileSearch::IFsCallback {
    bool found = false;
    bool OnFile(const WCHAR*) override { return found = true; }
    bool OnDirectory(const WCHAR*) override { return false; }
  } callback;
  CFileSearch().FindFile(path, _T("*.*"), &callback, false);
  return callback.found ? 0 : 1;
}

int DeleteDirectory(const CString& dir) {
  // An empty path would name the current directory: nothing is deleted.
  if (dir.IsEmpty()) return 1;
  const std::string top = NativeName(fs::WithoutTrailingSeparators(dir.View()));
  if (auto status = os::PathStatus(top, false); status && status->is_link) {
    (void)os::RemoveFile(top);  // the link goes; what it points to stays
    return 1;
  }
  struct Remover : CFileSearch::IFsCallback {
    bool OnFile(const WCHAR* path) override {
      CFile::Remove(path);  // throws when it cannot, which ends the walk
      return false;
    }
    bool OnDirectory(const WCHAR* path) override {
      (void)os::RemoveEmptyDirectory(NativeName(fs::View(path)));
      return false;
    }
  } callback;
  CFileSearch().FindFile(dir, _T("*.*"), &callback, true);
  (void)os::RemoveEmptyDirectory(top);
  return 1;
}

}  // namespace zorvplatform
