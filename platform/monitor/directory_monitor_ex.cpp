// CDirectoryMonitorEx: a watched tree with change lists.
#include "libplatform/monitor.h"
#include "platform/os/tree_watcher.h"

namespace zorvplatform {

// A null m_impl means the monitor is stopped; each query checks it and then answers false or
// empty.
struct CDirectoryMonitorEx::Impl {
  std::unique_ptr<os::TreeWatcher> watcher;
};

// Only the path is stored; nothing is watched until StartWatch succeeds.
CDirectoryMonitorEx::CDirectoryMonitorEx(const WCHAR* directory) : m_directory(directory) {}

CDirectoryMonitorEx::CDirectoryMonitorEx(const CDirectoryMonitorEx& other)
    : m_directory(other.m_directory), m_subtree(other.m_subtree) {
  // A watching source gives the copy a watcher of its own, started afresh, so changes already
  // queued for the source are not copied.
  if (other.m_impl) StartWatch();
}

CDirectoryMonitorEx& CDirectoryMonitorEx::operator=(const CDirectoryMonitorEx& other) {
  // Without this return, StopWatch would clear the source itself, and no watch would be restarted
  // from it.
  if (this == &other) return *this;
  StopWatch();
  m_directory = other.m_directory;
  m_subtree = other.m_subtree;
  if (other.m_impl) StartWatch();
  return *this;
}

CDirectoryMonitorEx::~CDirectoryMonitorEx() = default;

bool CDirectoryMonitorEx::StartWatch() {
  // The old watcher is released first, so a restart begins empty and a failed start leaves the
  // monitor stopped.
  StopWatch();
  auto watcher = os::TreeWatcher::Start(
      m_directory.View(), m_subtree ? os::TreeWatcher::Scope::Subtree : os::TreeWatcher::Scope::Directory);
  if (!watcher) return false;
  m_impl.reset(new Impl{std::move(*watcher)});
  return true;
}

void CDirectoryMonitorEx::StopWatch() { m_impl.reset(); }

bool CDirectoryMonitorEx::ResumeWatch() {
  if (!m_impl) return false;
  // Discard drops what is queued but keeps the watcher, so the directories it already follows stay
  // watched.
  m_impl->watcher->Discard();
  return true;
}

bool CDirectoryMonitorEx::IsChangePending() const { return m_impl && m_impl->watcher->IsPending(); }

std::vector<std::pair<unsigned long, CString>> CDirectoryMonitorEx::GetChanges() {
  os::ChangeList changes;
  if (m_impl && m_impl->watcher->IsPending()) m_impl->watcher->Fetch(changes);
  return changes;
}

CString CDirectoryMonitorEx::GetDirName() const { return m_directory; }

bool CDirectoryMonitorEx::ChangesLost() { return m_impl && m_impl->watcher->TakeChangesLost(); }

}  // namespace zorvplatform
