// CIniFile: loading and saving files.
#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "libplatform/files.h"
#include "platform/base/native_name.h"
#include "platform/ini/ini_model.h"
#include "platform/ini/ini_sharing.h"
#include "platform/os/file.h"
#include "platform/os/file_info.h"

using zorvplatform::ini_detail::SectionMap;
namespace os = zorvplatform::os;

namespace zorvplatform::ini_detail {
namespace {
std::atomic<std::chrono::milliseconds::rep> g_sharingTimeout{kSharingTimeout.count()};
}  // namespace

std::chrono::milliseconds SharingTimeout() { return std::chrono::milliseconds(g_sharingTimeout.load()); }

ScopedSharingTimeout::ScopedSharingTimeout(std::chrono::milliseconds timeout)
    : previous_(g_sharingTimeout.exchange(timeout.count())) {}

ScopedSharingTimeout::~ScopedSharingTimeout() { g_sharingTimeout.store(previous_.count()); }
}  // namespace zorvplatform::ini_detail

namespace {

// Opens `path`, retrying every 10 ms while another user of the library holds
// it with conflicting sharing, and throwing CException(sharingViolation) once
// 10 s have passed. An open that finds the path renamed over meanwhile starts again,
// so a waiting opener always gets the file the path names. `cause` receives
// the cause of a failed open.
bool OpenFileWithRetry(CFile& file, const WCHAR* path, UINT flags, int* cause = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  const auto limit = zorvplatform::ini_detail::SharingTimeout();
  std::string native = zorvplatform::NativeName(path);
  for (;;) {
    CFileException error;
    if (file.Open(path, flags, &error)) {
      if (os::IsOpenFileAt(file.m_hFile, native)) return true;
      file.Abort();
    } else {
      if (error.m_cause != CFileException::sharingViolation) {
        if (cause != nullptr) *cause = error.m_cause;
        return false;
      }
      std::this_thread::sleep_for(zorvplatform::ini_detail::kSharingRetryInterval);
    }
    if (std::chrono::steady_clock::now() - start >= limit)
      zorvplatform::CException::Throw(zorvplatform::CException::sharingViolation);
  }
}

// The bytes of the file form: FF FE and the UTF-16LE text.
zorvplatform::WString FileForm(const SectionMap& model) {
  zorvplatform::WString text(1, _T('\xFEFF'));
  zorvplatform::ini_detail::AppendText(model, text, 1);
  if constexpr (std::endian::native != std::endian::little) {
    for (auto& unit : text) unit = static_cast<WCHAR>((unit >> 8) | (unit << 8));
  }
  return text;
}

// Reads the whole of an open file as 16-bit text and seeks it back to its
// start. False for big-endian UTF-16, a file of 4 GiB or more, or a read
// that delivers less than the file's length.
bool ReadFileText(CFile& file, zorvplatform::ini_detail::FileText& text) {
  ULONGLONG length = file.GetLength();
  // Leave room for two zero bytes after the data.
  if (length > 0xFFFFFFFFull - 2) return false;
  std::size_t size = static_cast<std::size_t>(length);
  unsigned char* bytes = zorvplatform::ini_detail::AllocateFileBytes(text, size);
  UINT read = file.Read(bytes, static_cast<UINT>(size));
  file.SeekToBegin();
  if (read != size) return false;
  bytes[size] = 0;
  bytes[size + 1] = 0;
  return zorvplatform::ini_detail::DecodeFileText(text, size);
}

}  // namespace

bool CIniFile::Load(CFile& file) {
  zorvplatform::ini_detail::FileText file16;
  if (!ReadFileText(file, file16)) return false;
  Reset();
  if (!zorvplatform::ini_detail::ParseFileText(*m_sections, m_modified, file16)) return false;
  m_modified = false;
  return true;
}

bool CIniFile::Load(const WCHAR* path) {
  CFile file;
  if (!OpenFileWithRetry(file, path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  // A file that cannot be read does not load, and the model stays as it
  // was. The file is only read, so what closing it reports changes nothing.
  try {
    return Load(file);
  } catch (CFileException* e) {
    e->Delete();
    return false;
  }
}

bool CIniFile::Save(CFile& file) const {
  if (!HasTextForm()) return false;
  file.SetLength(0);
  // Write from the start even where truncating leaves the position alone.
  file.SeekToBegin();
  zorvplatform::WString text = FileForm(*m_sections);
  try {
    file.Write(text.data(), static_cast<UINT>(text.size() * 2));
  } catch (CFileException* e) {
    e->Delete();
    zorvplatform::CException::Throw(zorvplatform::CException::writeFailed);
  }
  return true;
}

bool CIniFile::Save(const WCHAR* path) const {
  const std::string native = zorvplatform::NativeName(path);
  try {
    // A path that another saver creates or removes meanwhile is looked at
    // again, a few times.
    for (int round = 0;; ++round) {
      const bool lastRound = round == 8;
      if (!zorvplatform::FileExists(path)) {
        // A new file is written beside the path and put in place complete,
        // so that a loader finds no file or the whole of it.
        if (!HasTextForm()) return false;
        auto created = os::CreateNewFile(native);
        if (!created) return false;
        // An empty model makes an empty file.
        const zorvplatform::WString bytes =
            m_sections->sections.empty() ? zorvplatform::WString() : FileForm(*m_sections);
        const os::Status committed = os::CommitNewFile(*created, bytes.data(), bytes.size() * 2);
        if (committed.error() == os::kErrorExists && !lastRound) continue;
        if (!committed) zorvplatform::CException::Throw(zorvplatform::CException::writeFailed);
        m_modified = false;
        return true;
      }
      CFile file;
      int cause = CFileException::none;
      if (!OpenFileWithRetry(file, path, CFile::modeReadWrite | CFile::shareExclusive, &cause)) {
        if (cause == CFileException::fileNotFound && !lastRound) continue;
        return false;
      }
      // A file that already lists this model (as a file written from it
      // does) needs no model of its own to tell.
      zorvplatform::ini_detail::FileText file16;
      if (!ReadFileText(file, file16)) return false;
      const SectionMap* chosen = nullptr;
      CIniFile current;
      if (!zorvplatform::ini_detail::FileTextHoldsModel(*m_sections, file16)) {
        if (!zorvplatform::ini_detail::ParseFileText(*current.m_sections, current.m_modified, file16))
          return false;
        current.m_modified = false;
        if (!zorvplatform::ini_detail::SameContent(*m_sections, *current.m_sections))
          chosen = ChooseContent(current);
      }
      file16 = {};
      if (chosen != nullptr) {
        // A model that equals the file's always has a text form; any other
        // is refused before it is written.
        if (!HasTextForm()) return false;
        const zorvplatform::WString bytes = FileForm(*chosen);
        if (!os::ReplaceFileContent(file.m_hFile, native, bytes.data(), bytes.size() * 2))
          zorvplatform::CException::Throw(zorvplatform::CException::writeFailed);
      }
      // The new content was flushed before it took the old one's place, so
      // what closing the old file reports changes nothing.
      file.Abort();
      m_modified = false;
      return true;
    }
  } catch (CFileException* e) {
    // The file could not be read: it does not load, and nothing was written.
    e->Delete();
    return false;
  }
}

const SectionMap* CIniFile::ChooseContent(CIniFile& current) const {
  // This model when the file has a section or key that this model lacks;
  // else the file's model with this model's values stored into it (keeping
  // the file's spelling of names) when that changed it.
  if (_GetSectionCount() != current._GetSectionCount()) return m_sections;
  for (const auto& [name, keys] : m_sections->sections) {
    for (const auto& [key, value] : keys) current.WriteValue(name, key, value);
    if (keys.size() < current._GetSectionSize(name)) return m_sections;
  }
  // A section of this model without keys added nothing to the file's model.
  for (const auto& entry : current.m_sections->sections)
    if (!HasSection(entry.first)) return m_sections;
  return current.IsModified() ? current.m_sections : nullptr;
}
