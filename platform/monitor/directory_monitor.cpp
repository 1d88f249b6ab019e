// CDirectoryMonitor: one watch on one directory.
#include "libplatform/monitor.h"
#include "platform/os/os_monitor.h"

namespace zorvplatform {

CDirectoryMonitor::CDirectoryMonitor(const WCHAR* directory) {
  int error = 0;
  m_handle = os::CreateWatchSet(error);
  if (m_handle < 0) CException::Throw(error);
  if (os::AddDirectoryWatch(m_handle, NameToUtf8(CString(directory).View()), true, error) < 0) {
    os::CloseWatchSet(m_handle);
    CException::Throw(error);
  }
}

CDirectoryMonitor::~CDirectoryMonitor() { os::CloseWatchSet(m_handle); }

bool CDirectoryMonitor::IsChangePending() const {
  if (!os::IsReadable(m_handle)) return false;
  do {
    os::DiscardEvents(m_handle);
  } while (os::IsReadable(m_handle));
  return true;
}

}  // namespace zorvplatform
