// CFileSearch: the two-pass, post-order directory walk.
#include <string>
#include <vector>

#include "libplatform/files.h"
#include "platform/fs/search_pattern.h"
#include "platform/os/directory.h"
#include "platform/os/path_separator.h"

namespace zorvplatform {

namespace {

// Appends a name read from the system to a 16-bit path, losslessly.
void AppendName(zorvplatform::WString& path, std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && static_cast<unsigned char>(name[i]) < 0x80) ++i;
  if (i == name.size()) {
    path.append(name.begin(), name.end());
    return;
  }
  path.append(NameFromUtf8(name).View());
}

// One directory of the walk: its reader, kept open so that its
// subdirectories are opened relative to it, and those subdirectories' names,
// collected while its files were reported.
struct Level {
  os::DirectoryReader reader;
  std::size_t prefix = 0;  // length of the path with its trailing separator
  std::vector<std::string> subdirectories;
  std::size_t next = 0;
};

class Walk {
 public:
  Walk(const fs::NamePattern& pattern, CFileSearch::IFsCallback* callback, bool recursive)
      : pattern_(pattern), callback_(callback), recursive_(recursive) {}

  void Run(zorvplatform::WString start) {
    path_ = std::move(start);
    if (!os::IsPathSeparator(path_.back())) path_ += os::kPathSeparator;
    std::vector<Level> levels(1);
    (void)levels[0].reader.Open(NameToUtf8(path_));
    levels[0].prefix = path_.size();
    if (ReportFiles(levels[0]) || !recursive_) return;
    while (!levels.empty()) {
      Level& top = levels.back();
      if (top.next < top.subdirectories.size()) {
        // Descend: the child's path is the parent's prefix and its name.
        const std::string& name = top.subdirectories[top.next++];
        path_.resize(top.prefix);
        AppendName(path_, name);
        path_ += os::kPathSeparator;
        Level child;
        (void)child.reader.OpenChild(top.reader, name);
        child.prefix = path_.size();
        levels.push_back(std::move(child));
        if (ReportFiles(levels.back())) return;
        continue;
      }
      std::size_t prefix = top.prefix;
      levels.pop_back();
      if (levels.empty()) break;  // the starting directory is not reported
      path_.resize(prefix - 1);
      if (callback_->OnDirectory(path_.c_str())) return;
    }
  }

 private:
  // The files pass of one directory: reports matching files in the system's
  // order and keeps the subdirectories' names for later. True when stopped.
  bool ReportFiles(Level& level) {
    os::DirectoryEntry entry;
    while (level.reader.Next(entry)) {
      if (entry.is_directory) {
        if (recursive_) level.subdirectories.emplace_back(entry.name);
        continue;
      }
      if (!pattern_.Matches(entry.name)) continue;
      path_.resize(level.prefix);
      AppendName(path_, entry.name);
      if (callback_->OnFile(path_.c_str())) return true;
    }
    // Only the handle stays open; directories without subdirectories need none.
    if (level.subdirectories.empty()) level.reader.Close();
    return false;
  }

  const fs::NamePattern& pattern_;
  CFileSearch::IFsCallback* callback_;
  bool recursive_;
  zorvplatform::WString path_;
};

}  // namespace

void CFileSearch::FindFile(const WCHAR* directory, const WCHAR* pattern, IFsCallback* callback,
                           bool recursive) {
  if (pattern == nullptr || *pattern == 0 || callback == nullptr) return;
  try {
    zorvplatform::WString start;
    if (directory != nullptr && *directory != 0)
      start.assign(directory, TextLength(directory));
    else if (auto current = os::CurrentDirectory())
      start = NameFromUtf8(*current).View();
    if (start.empty()) return;
    fs::NamePattern names(NameToUtf8(zorvplatform::WStringView(pattern, TextLength(pattern))));
    Walk(names, callback, recursive).Run(std::move(start));
  } catch (CFileException* e) {
    e->Delete();
  } catch (...) {
  }
}

}  // namespace zorvplatform
