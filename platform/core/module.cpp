// Module and process services, and the library's string table.
#include "platform/os/module.h"

#include <cstring>
#include <mutex>

#include "libplatform/core.h"
#include "platform/os/path_separator.h"
#include "platform/os/process.h"
#include "platform/os/string_resource.h"

namespace zorvplatform {

namespace {

HINSTANCE g_instance = nullptr;

// The entry point: runs when the library is loaded, after its static
// initialisation, and stores the module handle.
__attribute__((constructor)) void OnProcessAttach() {
  g_instance = static_cast<HINSTANCE>(
      const_cast<void*>(os::ModuleBaseOf(reinterpret_cast<const void*>(&OnProcessAttach))));
}

// US English file-error messages; id 101 + n belongs to cause code n.
constexpr const WCHAR* kMessages[] = {
    _T("No error occurred."),
    _T("An unknown error occurred while accessing %s."),
    _T("%s was not found."),
    _T("%s contains an incorrect path."),
    _T("Could not open %s because there are too many open files."),
    _T("Access to %s was denied."),
    _T("An incorrect file handle was associated with %s."),
    _T("Could not remove %s because it is the current directory."),
    _T("Could not create %s because the directory is full."),
    _T("Seek failed on %s"),
    _T("Encountered a hardware I/O error while accessing %s."),
    _T("Encountered a sharing violation while accessing %s."),
    _T("Encountered a locking violation while accessing %s."),
    _T("Disk full while accessing %s."),
    _T("Attempted to access %s past its end."),
};
constexpr unsigned int kFirstMessageId = 101;

// Path caches: the executable's canonical folder (ending in a separator)
// and name.
// Linux paths are not limited to MAX_PATH, so the caches hold any length.
// Index of the last separator of `path`; -1 when it has none.
int LastSeparator(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i)
    if (os::IsPathSeparator(path[i])) return i;
  return -1;
}

std::once_flag g_pathsOnce;
CString g_appDir;
CString g_exeName;

void FillPathCaches() {
  std::call_once(g_pathsOnce, [] {
    auto executable = os::ExecutablePath();
    CString path = executable ? NameFromUtf8(*executable) : CString();
    int slash = LastSeparator(path);
    g_appDir = path.Left(slash + 1);
    g_exeName = path.Mid(slash + 1);
  });
}

}  // namespace

HINSTANCE GetInstance() { return g_instance; }

bool IsMappedImage(HINSTANCE module) { return (reinterpret_cast<std::uintptr_t>(module) & 3) == 0; }

bool HasLocalizedResources(HINSTANCE module) { return module != nullptr && !IsMappedImage(module); }

int LoadStringW(CString& text, HINSTANCE module, unsigned int id) { return text.LoadString(module, id); }

const WCHAR* GetAppDir() {
  FillPathCaches();
  return g_appDir.GetString();
}

const WCHAR* GetExeName() {
  FillPathCaches();
  return g_exeName.GetString();
}

CString GetModuleDir(HINSTANCE module) {
  auto path = os::ModulePath(module);
  if (!path || path->empty()) return CString();
  CString text = NameFromUtf8(*path);
  return text.Left(LastSeparator(text) + 1);
}

unsigned int GetCpuCount() { return os::CpuCount(); }

unsigned long GetProcessID() { return os::ProcessId(); }

unsigned long GetCurrentThreadIdentifier() { return os::ThreadId(); }

CString GetIso3166CountryName() {
  std::string territory = os::DefaultLocaleTerritory();
  // The platform's buffer holds 8 characters and the terminator.
  if (territory.size() > 8) territory.resize(8);
  return NameFromUtf8(territory);
}

void SetProcessFileCreateMask() {}

}  // namespace zorvplatform

BOOL CString::LoadString(HINSTANCE module, UINT id) {
  if (module == nullptr) return FALSE;
  if (auto text = zorvplatform::os::LoadStringResource(module, id)) {
    *this = CString(zorvplatform::WStringView(*text));
    return TRUE;
  }
  // The library's own table, where no system string table holds it (Linux,
  // or the library linked statically).
  if (module != zorvplatform::GetInstance()) return FALSE;
  if (id < zorvplatform::kFirstMessageId ||
      id >= zorvplatform::kFirstMessageId + std::size(zorvplatform::kMessages))
    return FALSE;
  *this = zorvplatform::kMessages[id - zorvplatform::kFirstMessageId];
  return TRUE;
}
