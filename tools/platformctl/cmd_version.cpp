// Version command: version FILE.
#include <cstdio>

#include "command.h"

namespace platformctl {
namespace {

// "YYYY-MM-DD hh:mm:ss UTC" for seconds since 1970 (days to civil date after
// H. Hinnant's algorithm).
std::string UtcText(long long seconds) {
  long long days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long doe = days - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  long long year = yoe + era * 400 + (month <= 2);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC", year, month, day,
                rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

int Version(const Args& args) {
  if (args.size() != 1) return UsageError("version", "expects one FILE");
  CString path = Wide(args[0]);
  CFile probe;
  CFileException error;
  if (!probe.Open(path, CFile::modeRead | CFile::shareDenyNone, &error)) {
    std::fprintf(stderr, "platformctl version: cannot open %s: %s\n", args[0].c_str(),
                 Utf8(zorvplatform::XlatErrorCode(static_cast<unsigned int>(error.m_lOsError))).c_str());
    return kFailure;
  }
  probe.Close();

  CVersionInfo info(path.GetString());
  CString format;
  info.Format(format);
  std::string text = Utf8(format);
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
  std::printf("build date:      %ld (%s)\n", date, date > 0 ? UtcText(date).c_str() : "none");
  return kOk;
}

const Registration kVersion({"version", "FILE", "print the version record of an executable or library",
                             Version});

}  // namespace
}  // namespace platformctl
