// CFileLock: an exclusive lock file beside the protected path.
#include <atomic>
#include <thread>

#include "libplatform/files.h"
#include "platform/base/native_name.h"
#include "platform/fs/file_names.h"
#include "platform/fs/lock_wait.h"
#include "platform/os/file.h"

namespace zorvplatform {

namespace fs {
namespace {
// The count a waiting taker uses; atomic so a test can change it while other threads read it.
std::atomic<int> g_attempts{kLockAttempts};
}  // namespace

int LockAttempts() { return g_attempts.load(std::memory_order_relaxed); }

// exchange keeps the old count for the destructor to restore, so nested scopes must end in reverse
// order.
ScopedLockAttempts::ScopedLockAttempts(int attempts) : previous_(g_attempts.exchange(attempts)) {}

ScopedLockAttempts::~ScopedLockAttempts() { g_attempts.store(previous_); }
}  // namespace fs

struct CFileLock::Impl {
  os::HeldLockFile held;
  CString path;
};

const char* CFileLock::failure::what() const noexcept { return "Unknown exception"; }

CFileLock::CFileLock(const WCHAR* path, bool wait) : m_impl(std::make_unique<Impl>()) {
  // The lock file sits beside the protected path, e.g. "a.ini" is guarded by "a.ini.lck".
  m_impl->path = CString(path) + _T(".lck");
  const std::string native = NativeName(m_impl->path.View());
  const int attempts = fs::LockAttempts();
  for (int attempt = 1;; ++attempt) {
    auto held = os::TryLockFile(native);
    if (held) {
      m_impl->held = *held;
      return;
    }
    // Code 1 means busy and not waiting; any other error, or running out of attempts, gives 0.
    // With 200 attempts a waiter sleeps 199 times, about two seconds.
    if (held.error() != os::kErrorWouldBlock) throw failure(0);
    if (!wait) throw failure(1);
    if (attempt >= attempts) throw failure(0);
    std::this_thread::sleep_for(fs::kLockPause);
  }
}

CFileLock::~CFileLock() { os::ReleaseLockFile(NativeName(m_impl->path.View()), m_impl->held); }

}  // namespace zorvplatform
