// tree_list: lists a folder tree in natural order ("file2" before "file10"),
// with the version record of each executable or library that has one.
//
//   tree_list DIR
//
// Version records are read from Windows executables (PE) and from ELF files
// that embed one with PLATFORM_VERSION_RESOURCE, as this program does below.
#include <libplatform/platform.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using zorvplatform::CFileSearch;

// This program's own version record: `tree_list` lists itself with it.
constexpr zorvplatform::VersionResource kVersion{.fileVersion = {1, 0, 0, 1},
                                                 .productVersion = {1, 0, 0, 0},
                                                 .description = _T("Tree lister"),
                                                 .company = _T("libplatform examples"),
                                                 .productName = _T("tree_list")};
PLATFORM_VERSION_RESOURCE(kVersion);

namespace {

// The separator the system's paths use, which the walk reports.
#ifdef _WIN32
constexpr WCHAR kSeparator = _T('\\');
#else
constexpr WCHAR kSeparator = _T('/');
#endif

std::string Utf8(const CString& text) { return zorvplatform::NameToUtf8(text.View()); }

struct Entry {
  CString path;
  bool directory;
};

// Collects every file and folder of the tree; the walk reports a folder after
// its contents, so the order is restored by sorting.
struct Collector : CFileSearch::IFsCallback {
  std::vector<Entry> entries;
  bool OnFile(const WCHAR* path) override {
    entries.push_back({path, false});
    return false;  // go on
  }
  bool OnDirectory(const WCHAR* path) override {
    entries.push_back({path, true});
    return false;
  }
};

// Natural order, folder name by folder name, so that a folder's contents
// follow it and "v2/" comes before "v10/".
bool Before(const Entry& a, const Entry& b) {
  int i = 0, j = 0;
  for (;;) {
    const int endA = a.path.Find(kSeparator, i), endB = b.path.Find(kSeparator, j);
    const CString partA = endA < 0 ? a.path.Mid(i) : a.path.Mid(i, endA - i);
    const CString partB = endB < 0 ? b.path.Mid(j) : b.path.Mid(j, endB - j);
    if (const int order = _NaturalCompare(partA, partB)) return order < 0;
    if (endA < 0 || endB < 0) return endA < 0 && endB >= 0;  // the folder before its contents
    i = endA + 1;
    j = endB + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tree_list DIR\n");
    return 2;
  }
  const CString root = zorvplatform::NameFromUtf8(argv[1]);
  if (!zorvplatform::DirectoryExists(root)) {
    std::fprintf(stderr, "tree_list: %s is not a directory\n", argv[1]);
    return 1;
  }
  Collector collector;
  CFileSearch().FindFile(root, _T("*"), &collector, /*recursive=*/true);
  std::sort(collector.entries.begin(), collector.entries.end(), Before);

  for (const Entry& entry : collector.entries) {
    CString relative = entry.path.Mid(root.GetLength());
    relative.TrimLeft(kSeparator);
    const int depth = relative.Remove(kSeparator);  // counts (and drops) the separators
    const CString name = entry.path.Mid(entry.path.ReverseFind(kSeparator) + 1);
    std::printf("%*s%s%s", depth * 2, "", Utf8(name).c_str(), entry.directory ? "/" : "");
    if (!entry.directory) {
      CVersionInfo info(entry.path.GetString());
      if (info.GetMajorVersion() || info.GetMinorVersion() || info.GetBuildNumber() ||
          info.GetPatchNumber()) {
        CString version;
        info.Format(version);
        std::printf("  %s", Utf8(version).c_str());
        if (*info.GetDescription()) std::printf("  %s", Utf8(info.GetDescription()).c_str());
      }
    }
    std::printf("\n");
  }
  return 0;
}
