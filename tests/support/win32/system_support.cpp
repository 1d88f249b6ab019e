// Test helpers that need the system: Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/os/clock.h"
#include "tests/support/process_support.h"
#include "tests/support/test_support.h"

namespace testsupport {
namespace {

// Child processes: the variables that tell a child which ChildProcess of its
// test it is and which temporary directories the parent made.
constexpr const char* kChildIndexVariable = "PLATFORM_TEST_CHILD";
constexpr const char* kChildDirsVariable = "PLATFORM_TEST_CHILD_DIRS";

// Read once and cached for the process. It is 0 in the parent, where the variable is unset, and
// also for a value atoi cannot read as a number.
int ChildIndex() {
  static const int index = [] {
    const char* value = std::getenv(kChildIndexVariable);
    return value != nullptr ? std::atoi(value) : 0;
  }();
  return index;
}

// A child whose run of the test ends without reaching the object it stands
// for must not exit with the test's own result (0 when it passes).
constexpr UINT kChildNotReached = 97;
bool g_body_ran = false;
// Only a child registers this handler at start-up. If the test run ends and no ChildProcess object
// ran its body, the child ends with 97. The flush is needed because TerminateProcess skips the C
// runtime's own flushing at exit.
[[maybe_unused]] const bool g_child_exit_check = [] {
  if (ChildIndex() > 0)
    std::atexit([] {
      if (!g_body_ran) {
        std::fflush(nullptr);
        TerminateProcess(GetCurrentProcess(), kChildNotReached);
      }
    });
  return true;
}();

// Guards every global below; TempDir and ChildProcess take it while they read or change them.
std::mutex g_mutex;
std::vector<std::string> g_live_dirs;            // the parent's, in the order made
const testing::TestInfo* g_dirs_test = nullptr;  // the test that made them
std::size_t g_borrowed_dirs = 0;                 // a child's, taken so far
// The test whose ChildProcess objects g_children counts; when another test constructs one, the
// count starts again at zero.
const testing::TestInfo* g_test = nullptr;
int g_children = 0;  // ChildProcess objects of the current test

// One UTF-16 unit per input byte is always enough, since a 4-byte sequence gives only two units. A
// failed conversion returns an empty string.
std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                              static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// Two passes: the first call only measures, the second fills a string of that size. Empty input
// yields an empty string.
std::string Utf8(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

// One argument quoted for CommandLineToArgvW and the C runtime.
std::wstring Quote(const std::wstring& arg) {
  // A non-empty argument with no blank or quote passes unchanged. Anything else is quoted:
  // backslashes are doubled only before a quote or the closing quote, and a quote gets one more.
  // For example, `a b\` becomes `"a b\\"`, so the closing quote stays a quote, and an empty
  // argument becomes `""`.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++slashes;
    if (i == arg.size()) {
      out.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    out += arg[i];
  }
  return out + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += L' ';
    line += Quote(Wide(arg));
  }
  return line;
}

// Setting an empty value removes the variable on this platform, so passing "" unsets it.
void SetVariable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

}  // namespace

TempDir::TempDir() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // In a child, the n-th TempDir takes the n-th entry of the parent's "|"-separated list. For
  // example, with "A|B" the first takes A and the second takes B, while a third, or any TempDir
  // when the list is empty, throws.
  if (ChildIndex() > 0) {
    std::string dirs = std::getenv(kChildDirsVariable) != nullptr ? std::getenv(kChildDirsVariable) : "";
    std::size_t start = 0;
    for (std::size_t k = 0; k < g_borrowed_dirs && start != std::string::npos; ++k) {
      start = dirs.find('|', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start >= dirs.size())
      throw std::runtime_error("no directory for the child");
    path_ = dirs.substr(start, dirs.find('|', start) - start);
    borrowed_ = true;
    ++g_borrowed_dirs;
    return;
  }
  // A child runs its test alone: it knows only the directories of that test.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Only the current test's directories are kept, because the list is what ChildProcess hands to
  // its children.
  if (test != g_dirs_test) {
    g_live_dirs.clear();
    g_dirs_test = test;
  }
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  // GetTempPathW returns the size it would need when the buffer is too small, so a value above
  // MAX_PATH means the path did not fit. The base it returns ends in a separator, so the name is
  // appended directly.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
  // The counter is shared by every TempDir of the process and is advanced under g_mutex. Names are
  // "platform-test-<pid>-<count>". Another try follows only when the name already exists; any
  // other error ends the loop.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[64];
    std::swprintf(name, 64, L"platform-test-%lu-%u", GetCurrentProcessId(), ++counter);
    std::wstring path = std::wstring(base) + name;
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      // Stored as UTF-8 with "/" separators, so Path() and the child's list use one form.
      path_ = Utf8(path);
      for (char& c : path_)
        if (c == '\\') c = '/';
      g_live_dirs.push_back(path_);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("CreateDirectoryW failed");
}

// As the library names it: bytes that are not UTF-8 become lone surrogates.
std::filesystem::path FsPath(const std::string& utf8) {
  CString name = W(utf8);
  return std::wstring(name.GetString(), static_cast<std::size_t>(name.GetLength()));
}

// old_ takes a copy before anything is set, because the pointer from getenv need not stay valid
// once the environment changes. A null value becomes "", which removes the variable.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  // An empty value removes a variable here: set a value in its place.
  SetVariable(name, value != nullptr ? value : "");
}

ScopedEnv::~ScopedEnv() { SetVariable(name_.c_str(), had_ ? old_ : std::string()); }

ScopedTZ::ScopedTZ(const char* tz) : env_("TZ", tz) {
  _tzset();
  // Only UTC can be "pinned": when the system zone already is UTC.
  const std::string name = tz != nullptr ? tz : "";
  TIME_ZONE_INFORMATION info{};
  const DWORD kind = GetTimeZoneInformation(&info);
  // For example, "CET-1" is never pinned, and neither is "UTC" on a system whose bias is not zero.
  // StandardDate.wMonth of zero means the system zone has no daylight change.
  pinned_ = (name == "UTC0" || name == "UTC" || name == "GMT0") && kind != TIME_ZONE_ID_INVALID &&
            info.Bias == 0 && (info.StandardDate.wMonth == 0 || info.DaylightBias == 0);
}
ScopedTZ::~ScopedTZ() { _tzset(); }

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input) {
  ChildResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0)) return result;
  CreatePipe(&out_read, &out_write, &inherit, 0);
  CreatePipe(&err_read, &err_write, &inherit, 0);
  // The parent's pipe ends are not inheritable. Otherwise the child would also hold the write end
  // of its own input and never see that input end.
  for (HANDLE parent_end : {in_write, out_read, err_read})
    SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  // A program named by a path is started by its full path: the system does
  // not search "/"-separated forms.
  std::vector<std::string> args = argv;
  if (!args.empty() && args[0].find_first_of("/\\") != std::string::npos) {
    std::wstring program = Wide(args[0]);
    wchar_t full[32768];
    DWORD n = GetFullPathNameW(program.c_str(), 32768, full, nullptr);
    if (n > 0 && n < 32768) args[0] = Utf8(std::wstring(full, n));
  }
  std::wstring line = CommandLine(args);
  // With no application name, the first token of the line names the program, and a bare name is
  // searched for. TRUE lets the child inherit its three pipe ends.
  BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The parent closes the child's ends at once. Once the child exits, no write end remains, so the
  // drains see the pipes end.
  for (HANDLE child_end : {in_read, out_write, err_write}) CloseHandle(child_end);
  if (!started) {
    for (HANDLE h : {in_write, out_read, err_read}) CloseHandle(h);
    // 127, as a shell reports a command it cannot run.
    result.exit_code = 127;
    return result;
  }
  auto drain = [](HANDLE from, std::string* to) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) to->append(buffer, got);
  };
  // Output and errors are drained on two threads while this thread writes the input. A child that
  // filled a pipe nobody read would stop reading its input, and both sides would wait forever.
  std::thread out_thread(drain, out_read, &result.out);
  std::thread err_thread(drain, err_read, &result.err);
  // WriteFile may take only part of the input, so the loop continues from where it stopped. A
  // failure, such as the child exiting unread, ends the writing.
  for (std::size_t written = 0; written < input.size();) {
    DWORD n = 0;
    if (!WriteFile(in_write, input.data() + written, static_cast<DWORD>(input.size() - written), &n, nullptr))
      break;
    written += n;
  }
  // Closing the parent's write end gives the child the end of its input. The threads are joined
  // before the wait for the exit.
  CloseHandle(in_write);
  out_thread.join();
  err_thread.join();
  CloseHandle(out_read);
  CloseHandle(err_read);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.exit_code = static_cast<int>(code);
  return result;
}

// This platform has no fork, so the parent starts its own executable again, running only the
// current test. The child runs that test from the start, and each ChildProcess object it
// constructs gets the next index. The object whose index matches the one the parent passed runs
// the body and ends the child with its result. Earlier objects do nothing.
ChildProcess::ChildProcess(const std::function<int()>& body) {
  std::unique_lock<std::mutex> lock(g_mutex);
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // The count starts again for each test, so the child, which runs only this test, numbers its
  // objects as the parent did.
  if (test != g_test) {
    g_test = test;
    g_children = 0;
  }
  int index = ++g_children;
  if (ChildIndex() > 0) {
    // The child of the parent's `index`-th object runs the body; the objects
    // before it stand for children that have ended.
    if (index != ChildIndex()) return;
    g_body_ran = true;
    // Released before the body runs, because the body may construct a TempDir, which takes the
    // same non-recursive mutex.
    lock.unlock();
    int code = 99;
    try {
      code = body();
    } catch (...) {
      // A body that throws ends the child with 98.
      code = 98;
    }
    std::fflush(nullptr);
    // The child stops here, so the rest of the test and gtest's teardown never run in it. The
    // flush keeps output that nothing else would write.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  }
  // Outside a test there is no filter to run, so no process is started.
  if (test == nullptr) return;
  std::string dirs;
  // Joined with "|" in the order the directories were made, which is the order a child's TempDir
  // objects read them back.
  for (const auto& dir : g_live_dirs) dirs += (dirs.empty() ? "" : "|") + dir;
  wchar_t self[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::wstring line = Quote(self) + L" " + Quote(Wide(filter));
  // Set in this process's environment, which the child inherits, and removed again after the
  // start. The lock is still held, so no other ChildProcess can set them in the meantime.
  SetVariable(kChildIndexVariable, std::to_string(index));
  SetVariable(kChildDirsVariable, dirs);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child's own test report would only repeat the parent's.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // An inheritable NUL handle stands in for all three of the child's standard handles.
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  // A start can fail for a moment while the machine is busy: a few more
  // tries before the test is failed with the system's error.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
      CloseHandle(process.hThread);
      // The process handle is kept for Wait, Kill and Running. The thread handle is not needed.
      child_ = reinterpret_cast<std::intptr_t>(process.hProcess);
      start_error_ = 0;
      break;
    }
    start_error_ = GetLastError();
    Sleep(200 * (attempt + 1));
  }
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  SetVariable(kChildIndexVariable, "");
  SetVariable(kChildDirsVariable, "");
}

ChildProcess::~ChildProcess() { Kill(); }

int ChildProcess::Wait() {
  // With no process, a failed start is reported once, and start_error_ is cleared so a later Wait
  // or Kill does not report it again. In a child, an object that stands for an ended child returns
  // 0; in the parent the result is -1.
  if (child_ == -1) {
    if (start_error_ != 0) {
      ADD_FAILURE() << "the child process did not start: CreateProcessW failed with error " << start_error_;
      start_error_ = 0;
    }
    return ChildIndex() > 0 ? 0 : -1;
  }
  auto process = reinterpret_cast<HANDLE>(child_);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  // Cleared after the handle is closed, so later calls to Wait, Kill and Running see no process.
  child_ = -1;
  return static_cast<int>(code);
}

void ChildProcess::Kill() {
  if (child_ == -1) return;
  // 128 + 9 = 137, the status a shell shows for a process ended by signal 9. Wait then collects
  // the process and closes its handle.
  TerminateProcess(reinterpret_cast<HANDLE>(child_), 128 + 9);
  Wait();
}

bool ChildProcess::Running() const {
  // A zero-timeout wait: WAIT_TIMEOUT means the process has not ended.
  return child_ != -1 && WaitForSingleObject(reinterpret_cast<HANDLE>(child_), 0) == WAIT_TIMEOUT;
}

// Returns false: this build sets no file-size limit.
bool LimitFileSize(std::uint64_t) { return false; }

}  // namespace testsupport

// ---- system_support.h

#include "tests/support/system_support.h"

namespace testsupport {

// Wine makes links, but its directory listings and status calls do not
// report them as reparse points, so no test about links can hold there.
bool IsWine() {
  // Wine's ntdll exports wine_get_version, which the system's own does not.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  if (IsWine()) return false;
  std::wstring to = Wide(target);
  for (wchar_t& c : to)
    if (c == L'/') c = L'\\';
  // A link to a directory says so; a relative target is looked up beside the
  // link.
  std::wstring resolved = to;
  // A target is taken as absolute when it starts with a drive ("C:...") or a "\". Any other target
  // is joined to the link's directory only to test whether it is a directory. The link itself
  // stores the target as given, and a missing target makes a file link.
  if (!(to.size() > 1 && (to[1] == L':' || to[0] == L'\\'))) {
    std::wstring at = Wide(link);
    std::size_t slash = at.find_last_of(L"\\/");
    resolved = (slash == std::wstring::npos ? std::wstring() : at.substr(0, slash + 1)) + to;
  }
  const DWORD attributes = GetFileAttributesW(resolved.c_str());
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  return CreateSymbolicLinkW(Wide(link).c_str(), to.c_str(), flags) != 0;
}

bool IsSymlink(const std::string& path) {
  // GetFileAttributesW reports the link itself, not its target, so any reparse point counts,
  // including one that is not a symbolic link.
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeDirectory(const std::string& path) { return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0; }

bool SetWriteTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  // Backup semantics lets a directory be opened, and opening the reparse point sets the link's own
  // time rather than its target's.
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Counted in 100 ns ticks offset by kUnixEpochTicks. For example, 1 s and 550 ns add 10000005
  // ticks; the last 50 ns are dropped. The same time is set as both the last access and the last
  // write time.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(zorvplatform::os::kUnixEpochTicks) +
                                 seconds * 10000000LL + nanoseconds / 100);
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool ok = SetFileTime(file, nullptr, &time, &time) != 0;
  CloseHandle(file);
  return ok;
}

bool SetLength(const std::string& path, std::uint64_t length) {
  // OPEN_ALWAYS creates a missing file. Moving the pointer and then setting the end either extends
  // or truncates the file to `length`.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(length);
  const bool ok = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

bool OwnerCanWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // Only the read-only attribute is checked; a path that does not exist gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::string OwnerAndMode(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  char text[32];
  // For example, a file with only the archive attribute gives "attributes 0x20".
  std::snprintf(text, sizeof text, "attributes %#lx", static_cast<unsigned long>(attributes));
  return text;
}

std::string FullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  // The first call returns the size needed, null included. The second returns the length without
  // the null, and the resize drops it.
  DWORD units = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return {};
  std::wstring full(units, L'\0');
  units = GetFullPathNameW(wide.c_str(), units, full.data(), nullptr);
  full.resize(units);
  return Utf8(full);
}

std::string SelfPath() {
  wchar_t self[32768];
  DWORD n = GetModuleFileNameW(nullptr, self, 32768);
  return Utf8(std::wstring(self, n));
}

unsigned long SelfProcessId() { return GetCurrentProcessId(); }

int CreateExclusive(const std::string& path) {
  // No sharing and CREATE_NEW: the result is 0 when the file was created, 1 when it already exists
  // and -1 for any other failure.
  HANDLE file =
      CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 1 : -1;
  CloseHandle(file);
  return 0;
}

bool RemoveFileAt(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

// Returns true: there is no superuser to leave on this build.
bool LeaveSuperuser() { return true; }

const SystemErrorCodes& SystemErrors() {
  static const SystemErrorCodes codes{ERROR_FILE_NOT_FOUND, ERROR_DIRECTORY, ERROR_PATH_NOT_FOUND};
  return codes;
}

long CreationsThatOverflowAMonitor(std::size_t name_length) {
  // The monitor reads into 32767 bytes; each creation is at least one record
  // of 12 bytes and the name in 16-bit units, on a 4-byte boundary. Twice
  // that many leave no doubt.
  const std::size_t record = (12 + 2 * name_length + 3) / 4 * 4;
  // For example, a name of 10 units makes a record of (12 + 20 + 3) / 4 * 4 = 32 bytes, so 32767 /
  // 32 + 1 = 1024 records, doubled to 2048.
  return static_cast<long>(2 * (32767 / record + 1));
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path) {
  wchar_t old[32768];
  DWORD n = GetCurrentDirectoryW(32768, old);
  // When the current directory cannot be read, nothing is changed and the destructor has nothing
  // to restore.
  if (n == 0 || n >= 32768) return;
  old_ = Utf8(std::wstring(old, n));
  ok_ = SetCurrentDirectoryW(Wide(path).c_str()) != 0;
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  if (ok_) SetCurrentDirectoryW(Wide(old_).c_str());
}

LoadedLibrary::LoadedLibrary(const std::string& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryW(Wide(path).c_str()));
  // On failure the system's error number is kept in the message, and the destructor frees nothing.
  if (handle_ == nullptr) error_ = "LoadLibraryW failed with error " + std::to_string(GetLastError());
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace testsupport
