// Windows: the running process.
#include "platform/os/process.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include "platform/os/win32/text_conversion.h"
#include "platform/os/win32/win_file.h"

namespace zorvplatform::os {

Result<std::string> ExecutablePath() {
  WString path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return win32::LastError();
    // A full buffer may hold a cut name: try again with a larger one.
    if (n < path.size()) {
      path.resize(n);
      return win32::Utf8(path);
    }
    path.resize(path.size() * 2);
  }
}

unsigned int CpuCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }
unsigned long ThreadId() { return GetCurrentThreadId(); }

std::string DefaultLocaleTerritory() {
  // The user's locale is the process's default; a neutral one names no
  // country.
  WCHAR buffer[10] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, buffer, 10) == 0) return {};
  return win32::Utf8(buffer);
}

Status RandomBytes(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    // The system source takes a 32-bit count.
    const ULONG chunk = count > 0x40000000 ? 0x40000000 : static_cast<ULONG>(count);
    if (BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return Status(kErrorIo);
    out += chunk;
    count -= chunk;
  }
  return Status();
}

}  // namespace zorvplatform::os
