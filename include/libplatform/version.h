// Version information: CVersionInfo, and the version record that Linux
// programs embed in their ELF file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "libplatform/core.h"

// A snapshot of a file's version record, read once by the constructor.
//
// Windows executables (PE files) are read directly on every platform: the
// version resource gives the fixed information and the strings, the PE
// header's link time stamp stands in for a missing "BuildDate". On Linux an
// ELF file (the library itself, or a program that used
// PLATFORM_VERSION_RESOURCE below) carries the same record in a section of
// its own. Nothing is reported: whatever is missing or damaged leaves its
// fields 0, false or empty. A constructed object can be read from several
// threads at once.
class PLATFORM_API CVersionInfo {
 public:
  // Reads the file at `path` (null or empty: nothing is read).
  CVersionInfo(const WCHAR* path);  // NOLINT: implicit, as callers expect
  // Reads the file of the loaded `module` (null: the host executable); a
  // handle that names no loaded module leaves every field cleared.
  CVersionInfo(HINSTANCE module);  // NOLINT: implicit, as callers expect
  CVersionInfo(const CVersionInfo& other) = default;
  // Copies; `other` is left unchanged.
  CVersionInfo(CVersionInfo&& other) : CVersionInfo(static_cast<const CVersionInfo&>(other)) {}
  CVersionInfo& operator=(const CVersionInfo& other) = default;
  // Copies; `other` is left unchanged.
  CVersionInfo& operator=(CVersionInfo&& other) { return *this = static_cast<const CVersionInfo&>(other); }
  ~CVersionInfo() = default;

  // "V<major>.<minor>.<build>.<patch>", plus " (Debug)" when the debug flag
  // is set; replaces `text`.
  void Format(CString& text);

  // The file version a.b.c.d is major a, minor b, build c, patch d.
  unsigned short GetMajorVersion() const { return m_major; }  // a of the file version a.b.c.d
  unsigned short GetMinorVersion() const { return m_minor; }  // b of the file version a.b.c.d
  unsigned short GetBuildNumber() const { return m_build; }   // c of the file version a.b.c.d
  unsigned short GetPatchNumber() const { return m_patch; }   // d of the file version a.b.c.d
  // The first three parts of the product version.
  unsigned short GetProductMajorVersion() const { return m_productMajor; }  // a of the product version
  unsigned short GetProductMinorVersion() const { return m_productMinor; }  // b of the product version
  unsigned short GetProductBuildNumber() const { return m_productBuild; }   // c of the product version

  // The strings of the record ("FileDescription", ...): zero-terminated text
  // held by the object, valid while it lives and is not assigned to; empty
  // when the record has none.
  const WCHAR* GetDescription() const { return m_description; }        // "FileDescription"
  const WCHAR* GetComments() const { return m_comments; }              // "Comments"
  const WCHAR* GetCompany() const { return m_company; }                // "CompanyName"
  const WCHAR* GetProductName() const { return m_productName; }        // "ProductName"
  const WCHAR* GetInternalName() const { return m_internalName; }      // "InternalName"
  const WCHAR* GetLegalCopyright() const { return m_legalCopyright; }  // "LegalCopyright"

  // Seconds since 1970-01-01 00:00 UTC as a signed 32-bit value (a
  // "BuildDate" beyond 32 bits reads as -1); 0 when none was found.
  long GetBuildDate() const { return m_buildDate; }

 private:
  void _Clear();
  void ReadRecord(const CString& path);

  bool m_debug = false;
  unsigned short m_major = 0;
  unsigned short m_minor = 0;
  unsigned short m_build = 0;
  unsigned short m_patch = 0;
  unsigned short m_productMajor = 0;
  unsigned short m_productMinor = 0;
  unsigned short m_productBuild = 0;
  CString m_description;
  CString m_comments;
  CString m_company;
  CString m_productName;
  CString m_internalName;
  CString m_legalCopyright;
  LONG m_buildDate = 0;
};

// ---------------------------------------------------------------------------
// Embedding a version record in a Linux program or library.
//
// The record is the version resource's own structure (VS_VERSIONINFO with
// its fixed information, one string table and the translation), built at
// compile time and placed in the ELF section ".platform.version", where
// CVersionInfo finds it:
//
//   constexpr zorvplatform::VersionResource kVersion{
//       .fileVersion = {2, 1, 0, 7}, .productVersion = {2, 1, 0, 0},
//       .description = u"Order service", .company = u"Example Ltd",
//       .productName = u"Orders", .buildDate = u"" APP_BUILD_DATE};
//   PLATFORM_VERSION_RESOURCE(kVersion);
//
// Use it once per program, in a source file at namespace scope. Empty
// strings are left out of the record. On Windows the macro expands to
// nothing: a resource script gives the same record there.
namespace zorvplatform {

// What a version record holds; CVersionInfo reads each field back.
struct VersionResource {
  std::uint16_t fileVersion[4] = {0, 0, 0, 0};     // the file version a.b.c.d
  std::uint16_t productVersion[4] = {0, 0, 0, 0};  // the product version a.b.c.d
  bool debug = false;                              // a debug build (Format adds " (Debug)")
  std::uint32_t fileType = 1;                      // 1 application, 2 library
  std::uint16_t language = 0x0409;                 // the string table's language (US English)
  std::uint16_t codePage = 0x04B0;                 // the string table's code page (UTF-16)
  // The strings of the record; empty ones are left out.
  zorvplatform::WStringView description = {};     // "FileDescription"
  zorvplatform::WStringView comments = {};        // "Comments"
  zorvplatform::WStringView company = {};         // "CompanyName"
  zorvplatform::WStringView productName = {};     // "ProductName"
  zorvplatform::WStringView internalName = {};    // "InternalName"
  zorvplatform::WStringView legalCopyright = {};  // "LegalCopyright"
  zorvplatform::WStringView buildDate = {};       // decimal seconds since 1970-01-01 00:00 UTC
};

namespace version_detail {

struct CountingSink {
  std::size_t pos = 0;
  constexpr void Put16(std::uint16_t) { pos += 2; }
  constexpr void Patch16(std::size_t, std::uint16_t) {}
};

template <std::size_t N>
struct ArraySink {
  std::array<unsigned char, N> bytes{};
  std::size_t pos = 0;
  constexpr void Put16(std::uint16_t v) {
    bytes[pos++] = static_cast<unsigned char>(v);
    bytes[pos++] = static_cast<unsigned char>(v >> 8);
  }
  constexpr void Patch16(std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<unsigned char>(v);
    bytes[at + 1] = static_cast<unsigned char>(v >> 8);
  }
};

template <class Sink>
constexpr void Put32(Sink& out, std::uint32_t v) {
  out.Put16(static_cast<std::uint16_t>(v));
  out.Put16(static_cast<std::uint16_t>(v >> 16));
}

template <class Sink>
constexpr void Align(Sink& out) {
  while (out.pos % 4 != 0) out.Put16(0);
}

// Writes a node header and key; returns the node's start for EndNode.
template <class Sink>
constexpr std::size_t BeginNode(Sink& out, zorvplatform::WStringView key, std::uint16_t valueLength,
                                std::uint16_t type) {
  Align(out);
  std::size_t start = out.pos;
  out.Put16(0);
  out.Put16(valueLength);
  out.Put16(type);
  for (WCHAR c : key) out.Put16(c);
  out.Put16(0);
  Align(out);
  return start;
}

template <class Sink>
constexpr void EndNode(Sink& out, std::size_t start) {
  if (out.pos - start > 0xFFFF) throw "a version record holds at most 64 KiB";
  out.Patch16(start, static_cast<std::uint16_t>(out.pos - start));
}

template <class Sink>
constexpr void PutString(Sink& out, zorvplatform::WStringView key, zorvplatform::WStringView value) {
  if (value.empty()) return;
  std::size_t node = BeginNode(out, key, static_cast<std::uint16_t>(value.size() + 1), 1);
  for (WCHAR c : value) out.Put16(c);
  out.Put16(0);
  EndNode(out, node);
}

constexpr WCHAR HexDigit(unsigned v) { return static_cast<WCHAR>(v < 10 ? _T('0') + v : _T('a') + v - 10); }

template <class Sink>
constexpr void Emit(Sink& out, const VersionResource& r) {
  std::size_t root = BeginNode(out, _T("VS_VERSION_INFO"), 52, 0);
  Put32(out, 0xFEEF04BDu);
  Put32(out, 0x00010000u);
  Put32(out, std::uint32_t{r.fileVersion[0]} << 16 | r.fileVersion[1]);
  Put32(out, std::uint32_t{r.fileVersion[2]} << 16 | r.fileVersion[3]);
  Put32(out, std::uint32_t{r.productVersion[0]} << 16 | r.productVersion[1]);
  Put32(out, std::uint32_t{r.productVersion[2]} << 16 | r.productVersion[3]);
  Put32(out, 0x3Fu);
  Put32(out, r.debug ? 1u : 0u);
  Put32(out, 0u);  // file OS: unknown
  Put32(out, r.fileType);
  for (int i = 0; i < 3; ++i) Put32(out, 0u);  // subtype, file date

  std::size_t strings = BeginNode(out, _T("StringFileInfo"), 0, 1);
  WCHAR tableKey[8] = {};
  const unsigned ids[2] = {r.language, r.codePage};
  for (int i = 0; i < 8; ++i) tableKey[i] = HexDigit(ids[i / 4] >> (12 - 4 * (i % 4)) & 0xF);
  std::size_t table = BeginNode(out, zorvplatform::WStringView(tableKey, 8), 0, 1);
  PutString(out, _T("FileDescription"), r.description);
  PutString(out, _T("Comments"), r.comments);
  PutString(out, _T("CompanyName"), r.company);
  PutString(out, _T("ProductName"), r.productName);
  PutString(out, _T("InternalName"), r.internalName);
  PutString(out, _T("LegalCopyright"), r.legalCopyright);
  PutString(out, _T("BuildDate"), r.buildDate);
  EndNode(out, table);
  EndNode(out, strings);

  std::size_t vars = BeginNode(out, _T("VarFileInfo"), 0, 1);
  std::size_t translation = BeginNode(out, _T("Translation"), 4, 0);
  out.Put16(r.language);
  out.Put16(r.codePage);
  EndNode(out, translation);
  EndNode(out, vars);
  EndNode(out, root);
}

}  // namespace version_detail

// Size in bytes of the record for `r`.
constexpr std::size_t VersionResourceSize(const VersionResource& r) {
  version_detail::CountingSink out;
  version_detail::Emit(out, r);
  return out.pos;
}

// The record for `r`; N must be VersionResourceSize(r).
template <std::size_t N>
constexpr std::array<unsigned char, N> BuildVersionResource(const VersionResource& r) {
  version_detail::ArraySink<N> out;
  version_detail::Emit(out, r);
  return out.bytes;
}

}  // namespace zorvplatform

// "retain" keeps the record through the linker's garbage collection of
// unreferenced sections (--gc-sections).
#if defined(__has_attribute)
#if __has_attribute(retain)
#define PLATFORM_RETAIN_ATTRIBUTE_ gnu::retain,
#endif
#endif
#ifndef PLATFORM_RETAIN_ATTRIBUTE_
#define PLATFORM_RETAIN_ATTRIBUTE_
#endif

// clang-format off
#if defined(_WIN32)
#define PLATFORM_VERSION_RESOURCE_IN(section_name, info)
#else
// Places the record `info` in the ELF section `section_name`.
#define PLATFORM_VERSION_RESOURCE_IN(section_name, info)                                           \
  [[PLATFORM_RETAIN_ATTRIBUTE_ gnu::used, gnu::section(section_name)]]                             \
  static constexpr std::array<unsigned char, ::zorvplatform::VersionResourceSize(info)>           \
      platform_version_resource_ =                                                                 \
          ::zorvplatform::BuildVersionResource<::zorvplatform::VersionResourceSize(info)>(info)
#endif
// clang-format on
// Embeds the program's version record `info` (a constexpr VersionResource),
// as shown above.
#define PLATFORM_VERSION_RESOURCE(info) PLATFORM_VERSION_RESOURCE_IN(".platform.version", info)
