// CPath: questions about the parts of one path text.
#include "libplatform/path.h"

#include "libplatform/files.h"
#include "platform/os/path_separator.h"

namespace zorvplatform {
namespace {

// Only the system's own separator separates; the other system's is one of
// the characters a portable name may not hold.
const WCHAR kSeparator = os::kPathSeparator;
const WCHAR kInvalidNameCharacters[] = {
    _T('*'), _T('?'), _T('|'), _T('<'), _T('>'), _T('"'), os::kForeignSeparator, 0};

}  // namespace

CPath::CPath(CString path) : m_path(std::move(path)) { m_path.Trim(); }
CPath::CPath(const CPath& other) = default;
CPath::CPath(CPath&& other) : m_path(other.m_path) {}
CPath& CPath::operator=(const CPath& other) = default;
CPath& CPath::operator=(CPath&& other) {
  m_path = other.m_path;
  return *this;
}
CPath::~CPath() = default;

CString CPath::GetFolder() const {
  int last = m_path.ReverseFind(kSeparator);
  if (last == 0) return CString(kSeparator);
  return m_path.Left(last);  // empty for -1
}

CString CPath::GetFileBaseName() const {
  int dot = m_path.ReverseFind(_T('.'));
  int last = m_path.ReverseFind(kSeparator);
  CString name = dot > 0 && dot > last ? m_path.Mid(last + 1, dot - last - 1) : m_path.Mid(last + 1);
  name.Trim();
  return name;
}

CString CPath::GetFileExtension() const {
  int dot = m_path.ReverseFind(_T('.'));
  int last = m_path.ReverseFind(kSeparator);
  if (dot < 0 || last > dot) return CString();
  return m_path.Mid(dot + 1);
}

bool CPath::IsExist(CString base) const {
  const CString whole = base + m_path;
  // FileExists reads up to the first zero unit; a text that holds one names
  // no file rather than a shorter path.
  if (whole.View().find(_T('\0')) != zorvplatform::WStringView::npos) return false;
  return FileExists(whole);
}

bool CPath::IsEmpty() const { return m_path.IsEmpty(); }

bool CPath::IsFileName() const { return GetFolder().IsEmpty() && !GetFileBaseName().IsEmpty(); }

CString CPath::GetPath(CString base) const { return base + m_path; }

bool CPath::HasInvalidCharacters() const { return m_path.FindOneOf(kInvalidNameCharacters) >= 0; }

bool CPath::IsAbsolute() const {
  // Judged on the folder: a path without a separator is relative ("C:" and
  // "C:file" too); a folder that begins with a separator (the root, a
  // server's share) or with a drive's colon is absolute.
  const CString folder = GetFolder();
  if (folder.IsEmpty()) return false;
  if (os::HasDriveDesignator(folder.View())) return true;
  return folder[0] == kSeparator;
}

bool CPath::IsRelative() const { return !IsAbsolute(); }

}  // namespace zorvplatform
