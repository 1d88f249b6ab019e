// platformctl's system calls: Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "command.h"

namespace platformctl {
namespace {

// One argument quoted so that the started program's command-line parser
// gives it back unchanged.
std::wstring Quote(const std::wstring& arg) {
  // A nonempty argument with no space, tab, newline, vertical tab or quote needs no quotes; an
  // empty one is quoted so it survives as "".
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++slashes;
    if (i == arg.size()) {
      out.append(slashes * 2, L'\\');
      break;
    }
    out.append(arg[i] == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    out += arg[i];
  }
  return out + L"\"";
}

}  // namespace

const bool kWindowsFileNames = true;

Args ProcessArguments(int argc, char** argv) {
  // Binary mode keeps the runtime from turning "\n" into "\r\n" on the standard streams.
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the wide command line cannot be split, the narrow argv is used as given.
  if (wide == nullptr) return Args(argv, argv + argc);
  Args args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8(CString(wide[i])));
  LocalFree(wide);
  return args;
}

bool IsRootedPath(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  if (path.size() < 2 || path[1] != ':') return false;
  // Any drive letter and colon counts, so "C:foo" is rooted as well as "C:\foo".
  return (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
}

int RunCommand(const Args& argv) {
  std::wstring line;
  for (const auto& a : argv) {
    if (!line.empty()) line += L' ';
    line += Quote(std::wstring(Wide(a).View()));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Flushing first puts the tool's buffered output ahead of the child's.
  std::fflush(nullptr);
  // Handles are inherited (TRUE), so the child writes to the same standard streams.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "platformctl fs lock: cannot run %s: error %lu\n", argv[0].c_str(), GetLastError());
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // If GetExitCodeProcess fails, kFailure stays the result.
  DWORD code = kFailure;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

}  // namespace platformctl
