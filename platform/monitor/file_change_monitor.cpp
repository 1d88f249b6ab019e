// CFileChangeMonitor: a file's write time, behind a watch on its folder.
#include "libplatform/files.h"
#include "libplatform/monitor.h"
#include "platform/os/error.h"

namespace zorvplatform {

CFileChangeMonitor::CFileChangeMonitor(const WCHAR* file) : m_path(file) {
  // The separators are made the system's before the first look, so that the
  // first question compares the same file's times.
  m_path.Replace(_T('\\'), _T('/'));
  m_lastWrite = CTimeStamp(GetLastModificationTime(m_path.GetString()));
  if (m_path.IsEmpty()) CException::Throw(os::kErrorNotFound);
  int slash = m_path.ReverseFind(_T('/'));
  try {
    m_monitor = new CDirectoryMonitor(slash < 0 ? CString().GetString() : m_path.Left(slash).GetString());
  } catch (const CException&) {
    m_monitor = nullptr;  // no folder filter: every question compares the times
  }
}

CFileChangeMonitor::~CFileChangeMonitor() { delete m_monitor; }

bool CFileChangeMonitor::IsChangePending() const {
  if (m_monitor != nullptr && !m_monitor->IsChangePending()) return false;
  CTimeStamp now(GetLastModificationTime(m_path.GetString()));
  if (!(now != m_lastWrite)) return false;
  m_lastWrite = now;
  return true;
}

}  // namespace zorvplatform
