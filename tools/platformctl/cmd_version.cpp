// Version command: version FILE.
#include <cstdio>

#include "command.h"

namespace platformctl {
namespace {

// Opens FILE once as a probe, reads its record with CVersionInfo, treats an all-zero record as
// absent, and prints one labelled line for each field.
int Version(const Args& args) {
  if (args.size() != 1) return UsageError("version", "expects one FILE");
  CString path = Wide(args[0]);
  CFile probe;
  CFileException error;
  // The plain open comes first, so that a missing or unreadable file is reported with the system's
  // text for m_lOsError. The probe is closed before the record is read.
  if (!probe.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
    std::fprintf(stderr, "platformctl version: cannot open %s: %s\n", args[0].c_str(),
                 Utf8(zorvplatform::XlatErrorCode(static_cast<unsigned int>(error.m_lOsError))).c_str());
    return kFailure;
  }
  probe.Close();

  CVersionInfo info(path.GetString());
  // The record's fields are all that tell: a file without one leaves every
  // field 0 or empty (and gets no link time stamp for a build date).
  const bool none = info.GetMajorVersion() == 0 && info.GetMinorVersion() == 0 &&
                    info.GetBuildNumber() == 0 && info.GetPatchNumber() == 0 &&
                    info.GetProductMajorVersion() == 0 && info.GetProductMinorVersion() == 0 &&
                    info.GetProductBuildNumber() == 0 && *info.GetDescription() == 0 &&
                    *info.GetComments() == 0 && *info.GetCompany() == 0 && *info.GetProductName() == 0 &&
                    *info.GetInternalName() == 0 && *info.GetLegalCopyright() == 0 &&
                    info.GetBuildDate() == 0;
  // A record with nothing but zeros and empty strings exits 1, just like a file with no record at
  // all, as the registered details promise.
  if (none) {
    std::fprintf(stderr, "platformctl version: %s: no version record\n", args[0].c_str());
    return kFailure;
  }
  CString format;
  info.Format(format);
  std::string text = Utf8(format);
  // Debug is inferred only from the formatted text ending in " (Debug)". The text must also be
  // longer than those 8 characters, so " (Debug)" alone prints "no".
  bool debug = text.size() > 8 && text.compare(text.size() - 8, 8, " (Debug)") == 0;
  std::printf("file:            %s\n", args[0].c_str());
  std::printf("format:          %s\n", text.c_str());
  std::printf("file version:    %u.%u.%u.%u\n", info.GetMajorVersion(), info.GetMinorVersion(),
              info.GetBuildNumber(), info.GetPatchNumber());
  std::printf("product version: %u.%u.%u\n", info.GetProductMajorVersion(), info.GetProductMinorVersion(),
              info.GetProductBuildNumber());
  std::printf("debug:           %s\n", debug ? "yes" : "no");
  std::printf("description:     %s\n", Utf8(info.GetDescription()).c_str());
  std::printf("comments:        %s\n", Utf8(info.GetComments()).c_str());
  std::printf("company:         %s\n", Utf8(info.GetCompany()).c_str());
  std::printf("product name:    %s\n", Utf8(info.GetProductName()).c_str());
  std::printf("internal name:   %s\n", Utf8(info.GetInternalName()).c_str());
  std::printf("copyright:       %s\n", Utf8(info.GetLegalCopyright()).c_str());
  long date = info.GetBuildDate();
  // A date of 0 or below prints the raw number followed by "(none)", and UtcText is not called.
  std::printf("build date:      %ld (%s)\n", date, date > 0 ? UtcText(date).c_str() : "none");
  return kOk;
}

// Registered during static initialization. The details' "  FILE  text" line and its indented
// continuation become the argument entry in --help and in the manual.
const Registration kVersion(
    {"version", "FILE", "print the version record of an executable or library", Version,
     "  FILE  a Windows executable or library (PE), or an ELF file that carries the\n"
     "        library's version record\n"
     "\n"
     "\n"
     "Fields that the record does not have print as 0 or empty. The build date is the\n"
     "record's BuildDate; when it has none, a PE file's link time stamp stands in.\n"
     "Exit 1 when the file has no version record (a record with nothing but zeros\n"
     "counts as none), or cannot be read."});

}  // namespace
}  // namespace platformctl
