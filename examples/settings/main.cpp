// settings: a program's settings in an INI file that several processes update.
//
//   settings FILE                        record a start, then print every setting
//   settings FILE SECTION KEY VALUE      store one value
//
// Every update holds the lock file FILE.lck from loading to saving, so two
// processes never overwrite each other's change: start it ten times at once
// and [stats] starts grows by ten. Save replaces the file atomically, so a
// reader without the lock sees the old or the new file, never a cut one.
#include <libplatform/platform.h>

#include <cstdio>
#include <string>

using zorvplatform::CFileLock;
using zorvplatform::NameFromUtf8;
using zorvplatform::NameToUtf8;

namespace {

std::string Utf8(const CString& text) { return NameToUtf8(text.View()); }

// Loads the file (a missing one is an empty model), lets `change` edit the
// model and saves it, all under the lock file. False with a message on error.
template <typename Change>
bool Update(const CString& path, Change change) {
  try {
    CFileLock lock(path.GetString(), /*wait=*/true);
    CIniFile ini;
    if (zorvplatform::FileExists(path) && !ini.Load(path.GetString())) {
      std::fprintf(stderr, "settings: %s is not an INI file\n", Utf8(path).c_str());
      return false;
    }
    change(ini);
    if (!ini.Save(path.GetString())) {
      std::fprintf(stderr, "settings: cannot save %s\n", Utf8(path).c_str());
      return false;
    }
    return true;
  } catch (const CFileLock::failure&) {
    std::fprintf(stderr, "settings: %s.lck stayed locked\n", Utf8(path).c_str());
  } catch (const zorvplatform::CException& e) {
    std::fprintf(stderr, "settings: %s: error %d\n", Utf8(path).c_str(), e.GetErrorCode());
  }
  return false;
}

void Print(const CString& path) {
  CIniFile ini;
  if (!ini.Load(path.GetString())) return;
  ini.Iterate([](const CString& section) { std::printf("[%s]\n", Utf8(section).c_str()); },
              [](const CString& key, const CString& value) {
                if (!key.IsEmpty()) std::printf("%s = %s\n", Utf8(key).c_str(), Utf8(value).c_str());
              });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "usage: settings FILE [SECTION KEY VALUE]\n");
    return 2;
  }
  const CString path = NameFromUtf8(argv[1]);
  bool ok;
  if (argc == 5) {
    ok = Update(path, [&](CIniFile& ini) {
      ini.WriteValue(NameFromUtf8(argv[2]), NameFromUtf8(argv[3]), NameFromUtf8(argv[4]));
    });
  } else {
    ok = Update(path, [](CIniFile& ini) {
      CString starts;
      ini.ReadValue(_T("stats"), _T("starts"), starts);
      CString next;
      next.Format(_T("%llu"), _ttoull(starts) + 1);
      ini.WriteValue(_T("stats"), _T("starts"), next);
      ini.WriteValue(_T("stats"), _T("last start"), zorvplatform::CTimeStamp(true).ToString());
    });
    if (ok) Print(path);
  }
  return ok ? 0 : 1;
}
