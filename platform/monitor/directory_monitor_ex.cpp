// CDirectoryMonitorEx: a watched tree with change lists.
#include "libplatform/monitor.h"
#include "platform/monitor/tree_watch.h"

namespace zorvplatform {

using monitor_detail::DirectoryWatcher;

CDirectoryMonitorEx::CDirectoryMonitorEx(const WCHAR* directory) : m_directory(directory) {}

CDirectoryMonitorEx::CDirectoryMonitorEx(const CDirectoryMonitorEx& other)
    : m_directory(other.m_directory), m_subtree(other.m_subtree) {
  if (other.m_watcher != nullptr) StartWatch();
}

CDirectoryMonitorEx& CDirectoryMonitorEx::operator=(const CDirectoryMonitorEx& other) {
  if (this == &other) return *this;
  StopWatch();
  m_directory = other.m_directory;
  m_subtree = other.m_subtree;
  if (other.m_watcher != nullptr) StartWatch();
  return *this;
}

CDirectoryMonitorEx::~CDirectoryMonitorEx() { StopWatch(); }

bool CDirectoryMonitorEx::StartWatch() {
  StopWatch();
  int error = 0;
  m_watcher = DirectoryWatcher::Start(NameToUtf8(m_directory.View()), m_subtree, error).release();
  return m_watcher != nullptr;
}

void CDirectoryMonitorEx::StopWatch() {
  delete m_watcher;
  m_watcher = nullptr;
}

bool CDirectoryMonitorEx::ResumeWatch() {
  if (m_watcher == nullptr) return false;
  // The changes are read and dropped rather than left in the queue, so that
  // the watches follow the directories that came, went or moved meanwhile.
  monitor_detail::ChangeList discarded;
  if (m_watcher->IsPending()) m_watcher->Fetch(discarded);
  return true;
}

bool CDirectoryMonitorEx::IsChangePending() const { return m_watcher != nullptr && m_watcher->IsPending(); }

std::vector<std::pair<unsigned long, CString>> CDirectoryMonitorEx::GetChanges() {
  monitor_detail::ChangeList changes;
  if (m_watcher != nullptr && m_watcher->IsPending()) m_watcher->Fetch(changes);
  return changes;
}

CString CDirectoryMonitorEx::GetDirName() const { return m_directory; }

}  // namespace zorvplatform
