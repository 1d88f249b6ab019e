// CDirectoryMonitor: the system's change signal on one directory.
#include "libplatform/monitor.h"
#include "platform/os/tree_watcher.h"

namespace zorvplatform {

struct CDirectoryMonitor::Impl {
  std::unique_ptr<os::DirectoryChangeSignal> signal;
};

// A failed open is thrown as a CException carrying the system's error, so every monitor that
// exists holds a signal.
CDirectoryMonitor::CDirectoryMonitor(const WCHAR* directory) {
  auto signal = os::DirectoryChangeSignal::Open(CString(directory).View());
  if (!signal) CException::Throw(signal.error());
  m_impl.reset(new Impl{std::move(*signal)});
}

CDirectoryMonitor::~CDirectoryMonitor() = default;

// TakeChange consumes the signal, so a burst of changes answers true once and the next question
// false.
bool CDirectoryMonitor::IsChangePending() const { return m_impl->signal->TakeChange(); }

}  // namespace zorvplatform
