// Core commands: guid, hash, natsort, errtext, appinfo.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "command.h"

namespace platformctl {
namespace {

int Guid(const Args& args) {
  if (!args.empty()) return UsageError("guid", "takes no arguments");
  std::printf("%s\n", Utf8(zorvplatform::guid_t(true).ToString()).c_str());
  return kOk;
}

int Hash(const Args& args) {
  if (args.size() != 1) return UsageError("hash", "expects one TEXT");
  std::printf("0x%08X\n", zorvplatform::HashCString(Wide(args[0])));
  return kOk;
}

int NatSort(const Args& args) {
  if (!args.empty()) return UsageError("natsort", "reads lines from standard input");
  std::vector<CString> lines;
  std::string line;
  while (std::getline(std::cin, line)) lines.push_back(Wide(line));
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CString& a, const CString& b) { return _NaturalCompare(a, b) < 0; });
  for (const auto& l : lines) std::printf("%s\n", Utf8(l).c_str());
  return kOk;
}

int ErrText(const Args& args) {
  if (args.size() != 1) return UsageError("errtext", "expects one CODE");
  CString code = Wide(args[0]);
  const WCHAR* digits = code.GetString();
  bool hex = code.GetLength() > 2 && digits[0] == _T('0') && (digits[1] == _T('x') || digits[1] == _T('X'));
  unsigned long long value = 0;
  if (hex) {
    for (const WCHAR* p = digits + 2; *p != 0; ++p) {
      int d = zorvplatform::IsDigit(*p)                          ? *p - _T('0')
              : (*p | 0x20) >= _T('a') && (*p | 0x20) <= _T('f') ? (*p | 0x20) - _T('a') + 10
                                                                 : -1;
      if (d < 0 || value > 0xFFFFFFFull) return UsageError("errtext", "CODE must be a 32-bit number");
      value = value * 16 + static_cast<unsigned>(d);
    }
  } else {
    if (code.IsEmpty() || code.FindOneOf(_T("0123456789")) != 0 || code.GetLength() > 10)
      return UsageError("errtext", "CODE must be a 32-bit number");
    for (const WCHAR* p = digits; *p != 0; ++p)
      if (!zorvplatform::IsDigit(*p)) return UsageError("errtext", "CODE must be a 32-bit number");
    value = _ttoull(digits);
    if (value > 0xFFFFFFFFull) return UsageError("errtext", "CODE must be a 32-bit number");
  }
  std::printf("%s\n", Utf8(zorvplatform::XlatErrorCode(static_cast<unsigned int>(value))).c_str());
  return kOk;
}

int AppInfo(const Args& args) {
  if (!args.empty()) return UsageError("appinfo", "takes no arguments");
  using namespace zorvplatform;
  std::printf("exe folder: %s\n", Utf8(GetAppDir()).c_str());
  std::printf("exe name:   %s\n", Utf8(GetExeName()).c_str());
  std::printf("library:    %s\n", Utf8(GetModuleDir(GetInstance())).c_str());
  std::printf("cpus:       %u\n", GetCpuCount());
  std::printf("pid:        %lu\n", GetProcessID());
  std::printf("country:    %s\n", Utf8(GetIso3166CountryName()).c_str());
  return kOk;
}

const Registration kGuid({"guid", "", "print a new random GUID", Guid});
const Registration kHash({"hash", "TEXT", "print the 32-bit FNV-1a hash of TEXT's UTF-16 form", Hash});
const Registration kNatSort(
    {"natsort", "< LINES", "sort standard input's lines in natural order", NatSort,
     "Runs of digits compare by value, other characters without regard to case (A-Z).\n"
     "Lines that compare equal keep their order."});
const Registration kErrText(
    {"errtext", "CODE", "print the system's text for an error code", ErrText,
     "  CODE  a 32-bit number, decimal or hexadecimal with 0x (an errno value on Linux)"});
const Registration kAppInfo({"appinfo", "", "print executable folder and name, CPU count, pid, country",
                             AppInfo});

}  // namespace
}  // namespace platformctl
