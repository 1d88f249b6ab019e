// CFileChangeMonitorEx: the changes of one file, from a watch on its folder.
#include <utility>

#include "libplatform/monitor.h"
#include "platform/os/error.h"

namespace zorvplatform {

CFileChangeMonitorEx::CFileChangeMonitorEx(const WCHAR* file) : m_path(file) {
  if (m_path.IsEmpty()) CException::Throw(os::kErrorNotFound);
  try {
    m_path.Replace(_T('\\'), _T('/'));
    int slash = m_path.ReverseFind(_T('/'));
    m_monitor = new CDirectoryMonitorEx(slash < 0 ? CString() : m_path.Left(slash));
    // Changes below the folder can never name the file, so its subdirectories
    // are not watched.
    m_monitor->m_subtree = false;
    m_monitor->StartWatch();
  } catch (...) {
    // In practice only a failed allocation: the monitor then never reports.
    delete m_monitor;
    m_monitor = nullptr;
  }
}

CFileChangeMonitorEx::~CFileChangeMonitorEx() { delete m_monitor; }

bool CFileChangeMonitorEx::IsChangePending() {
  if (m_monitor == nullptr || !m_monitor->IsChangePending()) return false;
  auto fetched = m_monitor->GetChanges();
  CString prefix = m_monitor->GetDirName() + _T('/');
  for (auto& change : fetched) {
    if (prefix + change.second == m_path) m_changes.push_back(std::move(change));
  }
  return !m_changes.empty();
}

std::vector<std::pair<unsigned long, CString>> CFileChangeMonitorEx::GetChanges() {
  return std::exchange(m_changes, {});
}

bool CFileChangeMonitorEx::ChangesLost() { return m_monitor != nullptr && m_monitor->ChangesLost(); }

}  // namespace zorvplatform
