// CFile and CFileException over the system layer.
#include "libplatform/core.h"
#include "platform/os/os.h"

namespace {

std::string Native(const WCHAR* path) {
  return zorvplatform::NameToUtf8({path == nullptr ? _T("") : path, zorvplatform::TextLength(path)});
}

zorvplatform::os::OpenRequest RequestFor(UINT flags) {
  zorvplatform::os::OpenRequest r;
  switch (flags & 3) {
    case CFile::modeWrite:
      r.access = zorvplatform::os::Access::Write;
      break;
    case CFile::modeReadWrite:
      r.access = zorvplatform::os::Access::ReadWrite;
      break;
    default:
      r.access = zorvplatform::os::Access::Read;
      break;
  }
  switch (flags & 0x70) {
    case CFile::shareExclusive:
    case CFile::shareDenyRead:
      r.sharing = zorvplatform::os::Sharing::Exclusive;
      break;
    case CFile::shareDenyWrite:
      r.sharing = zorvplatform::os::Sharing::DenyWrite;
      break;
    default:
      r.sharing = zorvplatform::os::Sharing::None;
      break;
  }
  r.create = (flags & CFile::modeCreate) != 0;
  r.truncate = r.create && (flags & CFile::modeNoTruncate) == 0;
  return r;
}

}  // namespace

CFileException::CFileException(int cause, LONG osError, const WCHAR* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) { return static_cast<int>(zorvplatform::os::CauseOf(osError)); }

void CFileException::ThrowOsError(LONG osError, const WCHAR* fileName) {
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

CFile::CFile(const WCHAR* path, UINT flags) {
  CFileException error;
  if (!Open(path, flags, &error)) throw new CFileException(error);
}

CFile::~CFile() {
  if (m_hFile != hFileNull) zorvplatform::os::CloseFile(m_hFile);
}

BOOL CFile::Open(const WCHAR* path, UINT flags, CFileException* error) {
  if (m_hFile != hFileNull) Abort();
  m_strFileName = path;
  int code = 0;
  if (path == nullptr || *path == 0) {
    code = zorvplatform::os::kErrorNotFound;
  }
  int fd = code == 0 ? zorvplatform::os::OpenShared(Native(path), RequestFor(flags), code) : -1;
  if (fd < 0) {
    if (error != nullptr) {
      error->m_cause = CFileException::OsErrorToException(code);
      error->m_lOsError = code;
      error->m_strFileName = path;
    }
    return FALSE;
  }
  m_hFile = fd;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (m_hFile == hFileNull) CFileException::ThrowOsError(zorvplatform::os::kErrorBadHandle, m_strFileName);
  std::size_t done = 0;
  if (int err = zorvplatform::os::ReadFull(m_hFile, buffer, count, done))
    CFileException::ThrowOsError(err, m_strFileName);
  return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (m_hFile == hFileNull) CFileException::ThrowOsError(zorvplatform::os::kErrorBadHandle, m_strFileName);
  if (int err = zorvplatform::os::WriteFull(m_hFile, buffer, count))
    CFileException::ThrowOsError(err, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  std::uint64_t position = 0;
  if (int err = zorvplatform::os::Seek(m_hFile, offset, static_cast<int>(from), position)) {
    // A position before the start is a bad seek, as on Windows.
    throw new CFileException(err == zorvplatform::os::kErrorInvalidArgument
                                 ? CFileException::badSeek
                                 : CFileException::OsErrorToException(err),
                             err, m_strFileName);
  }
  return position;
}

ULONGLONG CFile::GetPosition() const {
  std::uint64_t position = 0;
  if (int err = zorvplatform::os::Seek(m_hFile, 0, current, position))
    CFileException::ThrowOsError(err, m_strFileName);
  return position;
}

ULONGLONG CFile::GetLength() const {
  std::uint64_t length = 0;
  if (int err = zorvplatform::os::FileLength(m_hFile, length))
    CFileException::ThrowOsError(err, m_strFileName);
  return length;
}

void CFile::SetLength(ULONGLONG length) {
  // As the framework's file does: the position moves to the new end.
  if (length > static_cast<ULONGLONG>(INT64_MAX))
    CFileException::ThrowOsError(zorvplatform::os::kErrorInvalidArgument, m_strFileName);
  Seek(static_cast<LONGLONG>(length), begin);
  if (int err = zorvplatform::os::SetFileLength(m_hFile, length))
    CFileException::ThrowOsError(err, m_strFileName);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (int err = zorvplatform::os::SyncFile(m_hFile)) CFileException::ThrowOsError(err, m_strFileName);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  m_hFile = hFileNull;
  if (int err = zorvplatform::os::CloseFile(fd)) CFileException::ThrowOsError(err, m_strFileName);
}

void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  zorvplatform::os::CloseFile(m_hFile);
  m_hFile = hFileNull;
}

void CFile::Remove(const WCHAR* path) {
  if (int err = zorvplatform::os::RemoveFile(Native(path))) CFileException::ThrowOsError(err, path);
}

void CFile::Rename(const WCHAR* oldPath, const WCHAR* newPath) {
  if (int err = zorvplatform::os::RenameFile(Native(oldPath), Native(newPath)))
    CFileException::ThrowOsError(err, oldPath);
}
