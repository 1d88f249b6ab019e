// CFile and CFileException over the system layer.
#include "platform/os/file.h"

#include "libplatform/core.h"
#include "platform/base/native_name.h"

namespace os = zorvplatform::os;

namespace {

os::OpenRequest RequestFor(UINT flags) {
  os::OpenRequest r;
  // The low two bits choose the access. Any value other than modeWrite or modeReadWrite opens for
  // reading.
  switch (flags & 3) {
    case CFile::modeWrite:
      r.access = os::Access::Write;
      break;
    case CFile::modeReadWrite:
      r.access = os::Access::ReadWrite;
      break;
    default:
      r.access = os::Access::Read;
      break;
  }
  // The bits of 0x70 hold sharing. Deny-read is mapped to Exclusive as well, and any value without
  // a case shares freely.
  switch (flags & 0x70) {
    case CFile::shareExclusive:
    case CFile::shareDenyRead:
      r.sharing = os::Sharing::Exclusive;
      break;
    case CFile::shareDenyWrite:
      r.sharing = os::Sharing::DenyWrite;
      break;
    default:
      r.sharing = os::Sharing::None;
      break;
  }
  r.create = (flags & CFile::modeCreate) != 0;
  // Truncation needs modeCreate and must not be cancelled by modeNoTruncate, so an existing file
  // opened with both keeps its content.
  r.truncate = r.create && (flags & CFile::modeNoTruncate) == 0;
  return r;
}

os::SeekFrom SeekFromOf(UINT from) {
  // Any value other than current or end seeks from the start. Seek rejects values past end before
  // this is reached.
  return from == CFile::current ? os::SeekFrom::Current
         : from == CFile::end   ? os::SeekFrom::End
                                : os::SeekFrom::Begin;
}

}  // namespace

CFileException::CFileException(int cause, LONG osError, const WCHAR* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) { return static_cast<int>(os::CauseOf(osError)); }

void CFileException::ThrowOsError(LONG osError, const WCHAR* fileName) {
  // The exception is thrown as a heap pointer, so whoever catches it owns the object.
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

CFile::CFile(const WCHAR* path, UINT flags) {
  CFileException error;
  // Open fills `error`, and the constructor throws a heap copy of it.
  if (!Open(path, flags, &error)) throw new CFileException(error);
}

CFile::~CFile() {
  if (m_hFile != hFileNull) (void)os::CloseFile(m_hFile);
}

BOOL CFile::Open(const WCHAR* path, UINT flags, CFileException* error) {
  // A handle that is already open is closed through Abort, ignoring its errors, before the new
  // open.
  if (m_hFile != hFileNull) Abort();
  m_strFileName = path;
  os::Result<zorvplatform::FileHandle> opened =
      path == nullptr || *path == 0 ? os::Result<zorvplatform::FileHandle>(os::Status(os::kErrorNotFound))
                                    : os::OpenShared(zorvplatform::NativeName(path), RequestFor(flags));
  if (!opened) {
    // The caller may pass no error object and rely only on the FALSE result.
    if (error != nullptr) {
      error->m_cause = CFileException::OsErrorToException(opened.error());
      error->m_lOsError = opened.error();
      error->m_strFileName = path;
    }
    return FALSE;
  }
  m_hFile = *opened;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  // A zero count returns before the handle is checked, so it succeeds even on a closed file.
  if (count == 0) return 0;
  if (m_hFile == hFileNull) CFileException::ThrowOsError(os::kErrorBadHandle, m_strFileName);
  auto done = os::ReadFull(m_hFile, buffer, count);
  if (!done) CFileException::ThrowOsError(done.error(), m_strFileName);
  return static_cast<UINT>(*done);
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (m_hFile == hFileNull) CFileException::ThrowOsError(os::kErrorBadHandle, m_strFileName);
  if (os::Status written = os::WriteFull(m_hFile, buffer, count); !written)
    CFileException::ThrowOsError(written.error(), m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  // A `from` value past end is a bad seek, reported before the handle is touched.
  if (from > end) throw new CFileException(CFileException::badSeek, os::kErrorInvalidArgument, m_strFileName);
  auto position = os::SeekFile(m_hFile, offset, SeekFromOf(from));
  if (!position) {
    // A position before the start is a bad seek, as on Windows.
    throw new CFileException(position.error() == os::kErrorInvalidArgument
                                 ? CFileException::badSeek
                                 : CFileException::OsErrorToException(position.error()),
                             position.error(), m_strFileName);
  }
  return *position;
}

ULONGLONG CFile::GetPosition() const {
  auto position = os::SeekFile(m_hFile, 0, os::SeekFrom::Current);
  if (!position) CFileException::ThrowOsError(position.error(), m_strFileName);
  return *position;
}

ULONGLONG CFile::GetLength() const {
  auto length = os::FileLength(m_hFile);
  if (!length) CFileException::ThrowOsError(length.error(), m_strFileName);
  return *length;
}

void CFile::SetLength(ULONGLONG length) {
  // As the framework's file does: the position moves to the new end.
  if (length > static_cast<ULONGLONG>(INT64_MAX))
    CFileException::ThrowOsError(os::kErrorInvalidArgument, m_strFileName);
  // Seeking first leaves the position at the new end after the cut. A failed seek throws and
  // leaves the length unchanged.
  Seek(static_cast<LONGLONG>(length), begin);
  if (os::Status cut = os::SetFileLength(m_hFile, length); !cut)
    CFileException::ThrowOsError(cut.error(), m_strFileName);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (os::Status flushed = os::FlushFile(m_hFile); !flushed)
    CFileException::ThrowOsError(flushed.error(), m_strFileName);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  // The member is cleared before closing. If close fails and throws, the object is already closed
  // and the destructor will not close the handle again.
  const zorvplatform::FileHandle handle = m_hFile;
  m_hFile = hFileNull;
  if (os::Status closed = os::CloseFile(handle); !closed)
    CFileException::ThrowOsError(closed.error(), m_strFileName);
}

void CFile::Abort() {
  // Unlike Close, Abort ignores a close error and never throws.
  if (m_hFile == hFileNull) return;
  (void)os::CloseFile(m_hFile);
  m_hFile = hFileNull;
}

void CFile::Remove(const WCHAR* path) {
  if (os::Status removed = os::RemoveFile(zorvplatform::NativeName(path)); !removed)
    CFileException::ThrowOsError(removed.error(), path);
}

void CFile::Rename(const WCHAR* oldPath, const WCHAR* newPath) {
  // A failed rename reports the old path as the file name.
  if (os::Status renamed =
          os::RenameFile(zorvplatform::NativeName(oldPath), zorvplatform::NativeName(newPath));
      !renamed)
    CFileException::ThrowOsError(renamed.error(), oldPath);
}
