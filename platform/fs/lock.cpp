// CFileLock: an exclusive lock file beside the protected path.
#include <chrono>
#include <thread>

#include "libplatform/files.h"
#include "platform/fs/file_names.h"
#include "platform/os/os.h"
#include "platform/os/os_fs.h"

namespace zorvplatform {

namespace {
constexpr int kAttempts = 200;
constexpr auto kPause = std::chrono::milliseconds(10);
}  // namespace

struct CFileLock::Impl {
  int fd = -1;
  CString path;
};

const char* CFileLock::failure::what() const noexcept { return "Unknown exception"; }

CFileLock::CFileLock(const WCHAR* path, bool wait) : m_impl(std::make_unique<Impl>()) {
  m_impl->path = CString(path) + _T(".lck");
  const std::string native = fs::Native(m_impl->path.View());
  for (int attempt = 1;; ++attempt) {
    int error = os::TryLockFile(native, m_impl->fd);
    if (error == 0) return;
    if (error != os::kErrorWouldBlock) throw failure(0);
    if (!wait) throw failure(1);
    if (attempt == kAttempts) throw failure(0);
    std::this_thread::sleep_for(kPause);
  }
}

CFileLock::~CFileLock() { os::ReleaseLockFile(fs::Native(m_impl->path.View()), m_impl->fd); }

}  // namespace zorvplatform
