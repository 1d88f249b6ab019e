// CVersionInfo, and the library's own version record.
#include "libplatform/version.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/base/little_endian.h"
#include "platform/os/module.h"
#include "platform/os/version_source.h"
#include "platform/version/version_resource.h"

#ifndef PLATFORM_BUILD_DATE
#define PLATFORM_BUILD_DATE 0
#endif
#define PLATFORM_TEXT_(x) #x
#define PLATFORM_TEXT(x) PLATFORM_TEXT_(x)

namespace {

// The library's own record. The build date is the time the build was
// configured (SOURCE_DATE_EPOCH when set, for reproducible builds).
constexpr zorvplatform::VersionResource kLibraryVersion{
    .fileVersion = {PLATFORM_VERSION_MAJOR, PLATFORM_VERSION_MINOR, PLATFORM_VERSION_PATCH, 0},
    .productVersion = {PLATFORM_VERSION_MAJOR, PLATFORM_VERSION_MINOR, PLATFORM_VERSION_PATCH, 0},
#ifdef NDEBUG
    .debug = false,
#else
    .debug = true,
#endif
    .fileType = 2,
    .description = _T("Platform services library"),
    .comments = _T("Linux build"),
    .company = _T("libplatform developers"),
    .productName = _T("libplatform"),
    .internalName = _T("libplatform"),
    .legalCopyright = _T("Copyright libplatform developers"),
    .buildDate = _T("") PLATFORM_TEXT(PLATFORM_BUILD_DATE),
};
PLATFORM_VERSION_RESOURCE_IN(".platform.libversion", kLibraryVersion);

// wcstoul in base 10 with a 32-bit unsigned long: white space, one sign,
// digits; a value beyond the range gives 0xFFFFFFFF, a minus sign negates.
std::uint32_t ParseUnsigned(zorvplatform::WStringView text) {
  std::size_t i = 0;
  while (i < text.size() && zorvplatform::IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == _T('+') || text[i] == _T('-'))) negative = text[i++] == _T('-');
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && zorvplatform::IsDigit(text[i]); ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - _T('0'));
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// The link time stamp of a PE file's header, read as the Windows build reads
// it: the header offset at byte 60 of the first 64 bytes, the time stamp 8
// bytes past it, signatures unexamined. 0 when a read comes up short; a seek
// before the start throws CFileException*.
std::uint32_t LinkTimeStamp(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, nullptr)) return 0;
  unsigned char dos[64];
  if (file.Read(dos, sizeof dos) != sizeof dos) return 0;
  auto header = static_cast<std::int32_t>(zorvplatform::LoadLittleEndian32(dos + 60));
  file.Seek(LONGLONG{header} + 4, CFile::begin);
  unsigned char fileHeader[20];
  if (file.Read(fileHeader, sizeof fileHeader) != sizeof fileHeader) return 0;
  return zorvplatform::LoadLittleEndian32(fileHeader + 4);
}

}  // namespace

CVersionInfo::CVersionInfo(const WCHAR* path) { ReadRecord(CString(path)); }

CVersionInfo::CVersionInfo(HINSTANCE module) {
  auto path = zorvplatform::os::ModulePath(module);
  if (path && !path->empty()) ReadRecord(zorvplatform::NameFromUtf8(*path));
}

void CVersionInfo::_Clear() {
  m_debug = false;
  m_major = m_minor = m_build = m_patch = 0;
  m_productMajor = m_productMinor = m_productBuild = 0;
  m_description.Empty();
  m_comments.Empty();
  m_company.Empty();
  m_productName.Empty();
  m_internalName.Empty();
  m_legalCopyright.Empty();
  m_buildDate = 0;
}

void CVersionInfo::ReadRecord(const CString& path) {
  using namespace zorvplatform::version;
  _Clear();
  if (path.IsEmpty()) return;
  try {
    std::vector<unsigned char> block;
    ImageKind kind;
    {
      CFile file;
      if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, nullptr)) return;
      FileSource source(file);
      kind = FindVersionRecord(source, block);
    }
    // Where the system reads executables (PE images) itself, its reading
    // counts; it is only handed images the library's own reader found sound,
    // since a system reader may fault on headers that lie.
    if (kind == ImageKind::kPe) {
      if (auto system = zorvplatform::os::SystemVersionRecord(zorvplatform::NameToUtf8(path.View()))) {
        block = std::move(*system);
        if (block.empty()) kind = ImageKind::kNone;
      }
    }
    if (kind == ImageKind::kNone) return;
    VersionRecord record(block);

    std::uint16_t language = 0x0409, codePage = 0x04B0;
    const unsigned char* value;
    std::size_t available, declared;
    if (record.Query(_T("\\VarFileInfo\\Translation"), value, available, declared) && available >= 4) {
      language = zorvplatform::LoadLittleEndian16(value);
      codePage = zorvplatform::LoadLittleEndian16(value + 2);
    }

    CString table;
    table.Format(_T("\\StringFileInfo\\%04x%04x\\"), language, codePage);
    auto text = [&](const WCHAR* name) {
      zorvplatform::WString result;
      record.QueryText((table + name).View(), result);
      return CString(zorvplatform::WStringView(result));
    };
    m_description = text(_T("FileDescription"));
    m_comments = text(_T("Comments"));
    m_company = text(_T("CompanyName"));
    m_productName = text(_T("ProductName"));
    m_internalName = text(_T("InternalName"));
    m_legalCopyright = text(_T("LegalCopyright"));

    // VS_FIXEDFILEINFO: signature, structure version, then the file and
    // product versions (MS, LS), flags mask and flags.
    if (record.Query(_T("\\"), value, available, declared) && declared >= 52 && available >= 52) {
      auto dword = [&](std::size_t at) { return zorvplatform::LoadLittleEndian32(value + at); };
      m_major = static_cast<unsigned short>(dword(8) >> 16);
      m_minor = static_cast<unsigned short>(dword(8));
      m_build = static_cast<unsigned short>(dword(12) >> 16);
      m_patch = static_cast<unsigned short>(dword(12));
      m_productMajor = static_cast<unsigned short>(dword(16) >> 16);
      m_productMinor = static_cast<unsigned short>(dword(16));
      m_productBuild = static_cast<unsigned short>(dword(20) >> 16);
      m_debug = (dword(28) & 1) != 0;
    }

    m_buildDate = static_cast<LONG>(ParseUnsigned(text(_T("BuildDate")).View()));
    // An ELF file has no link time stamp where a PE header keeps it.
    if (m_buildDate == 0 && kind == ImageKind::kPe) m_buildDate = static_cast<LONG>(LinkTimeStamp(path));
  } catch (CFileException* e) {
    e->Delete();
  } catch (...) {
  }
}

void CVersionInfo::Format(CString& text) {
  text.Format(_T("V%u.%u.%u.%u"), unsigned{m_major}, unsigned{m_minor}, unsigned{m_build}, unsigned{m_patch});
  if (m_debug) text += _T(" (Debug)");
}
