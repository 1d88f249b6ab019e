// CException, error text and the runtime handlers.
#include "platform/core/errors.h"

#include <cstring>

#include "libplatform/core.h"
#include "platform/core/format16.h"
#include "platform/os/error.h"
#include "platform/os/runtime_handlers.h"

namespace zorvplatform {

void CException::Throw(int code) { throw CException(code); }

void ReportInvalidParameter() { CException::Throw(CException::invalidParameter); }

namespace {

[[noreturn]] void ReportPureCall() { CException::Throw(CException::pureVirtualCall); }

// Installed when the library is loaded, for the whole process, and never
// taken back.
[[maybe_unused]] const bool g_runtime_handlers =
    (os::InstallRuntimeHandlers(&ReportPureCall, &ReportInvalidParameter), true);

}  // namespace

const WCHAR* XlatErrorCode(unsigned int code) {
  // One buffer per thread: a text lasts until the same thread's next call.
  thread_local WCHAR buffer[512];
  std::memset(buffer, 0, sizeof buffer);
  std::string message = os::MessageOf(static_cast<int>(code));
  CString text = NameFromUtf8(message);
  int n = std::min(text.GetLength(), 511);
  std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
  if (buffer[0] == 0) {
    swprintf_s(buffer, 512, _T("0x%08x"), code);
    return buffer;
  }
  if (n == 1) return buffer;
  for (int i = n - 1; i > 0 && IsWhiteSpace(buffer[i]); --i) buffer[i] = 0;
  return buffer;
}

int vswprintf_s(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args) {
  if (buffer == nullptr || count == 0 || format == nullptr) ReportInvalidParameter();
  zorvplatform::WString out;
  detail::FormatInto(out, format, args);
  if (out.size() >= count) {
    buffer[0] = 0;
    ReportInvalidParameter();
  }
  std::memcpy(buffer, out.data(), out.size() * sizeof(WCHAR));
  buffer[out.size()] = 0;
  return static_cast<int>(out.size());
}

int swprintf_s(WCHAR* buffer, std::size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  // The handler throws; va_end must still run.
  struct End {
    va_list& a;
    ~End() { va_end(a); }
  } end{args};
  return vswprintf_s(buffer, count, format, args);
}

}  // namespace zorvplatform

// The C++ runtime calls this for a call of a pure virtual function; the
// library's definition takes the place of the runtime's for the process,
// so such a call throws CException(pureVirtualCall) instead of aborting.
extern "C" PLATFORM_API void __cxa_pure_virtual() {
  zorvplatform::CException::Throw(zorvplatform::CException::pureVirtualCall);
}
