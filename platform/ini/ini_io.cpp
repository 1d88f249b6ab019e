// CIniFile: loading and saving files.
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "libplatform/files.h"
#include "platform/ini/ini_model.h"
#include "platform/os/os.h"
#include "platform/os/os_ini.h"

using zorvplatform::ini_detail::SectionMap;

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(10);
constexpr auto kRetryLimit = std::chrono::milliseconds(10000);

std::string Native(const WCHAR* path) {
  return zorvplatform::NameToUtf8(zorvplatform::ini_detail::ViewOf(path));
}

// Opens `path`, retrying every 10 ms while another user of the library holds
// it with conflicting sharing, and throwing CException(11) once 10 s have
// passed. An open that finds the path renamed over meanwhile starts again,
// so a waiting opener always gets the file the path names.
bool OpenFileWithRetry(CFile& file, const WCHAR* path, UINT flags) {
  auto start = std::chrono::steady_clock::now();
  std::string native = Native(path);
  for (;;) {
    CFileException error;
    if (file.Open(path, flags, &error)) {
      if (zorvplatform::os::IsOpenFileAt(file.m_hFile, native)) return true;
      file.Abort();
    } else {
      if (error.m_cause != CFileException::sharingViolation) return false;
      std::this_thread::sleep_for(kRetryInterval);
    }
    if (std::chrono::steady_clock::now() - start >= kRetryLimit) zorvplatform::CException::Throw(11);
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
  bool result = Load(file);
  file.Close();
  return result;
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
    zorvplatform::CException::Throw(-3);
  }
  return true;
}

bool CIniFile::Save(const WCHAR* path) const {
  // An existing file is never truncated by the open, even when it appears
  // between the test and the open.
  std::string native = Native(path);
  bool existed = zorvplatform::FileExists(path);
  UINT flags = CFile::modeReadWrite | CFile::shareExclusive;
  if (!existed) flags |= CFile::modeCreate | CFile::modeNoTruncate;
  CFile file;
  if (!OpenFileWithRetry(file, path, flags)) return false;
  // A file that already lists this model (as a file written from it does)
  // needs no model of its own to tell.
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
    // A file this call created holds nothing worth keeping when the new
    // content does not get there.
    auto discardCreated = [&] {
      if (!existed && zorvplatform::os::IsEmptyFile(file.m_hFile)) zorvplatform::os::RemoveFile(native);
    };
    // A model that equals the file's always has a text form; any other is
    // refused before it is written.
    if (!HasTextForm()) {
      discardCreated();
      return false;
    }
    zorvplatform::WString bytes = FileForm(*chosen);
    if (zorvplatform::os::ReplaceFileContent(file.m_hFile, native, bytes.data(), bytes.size() * 2) != 0) {
      discardCreated();
      zorvplatform::CException::Throw(-3);
    }
  }
  m_modified = false;
  file.Close();
  return true;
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
