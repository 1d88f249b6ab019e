// Core commands: guid, hash, natsort, errtext, appinfo.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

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
  // The hash is taken over the widened text, not the UTF-8 bytes; %08X keeps leading zeros, so
  // every hash prints as 0x and exactly eight hex digits, "abc" giving 0xAE1E997D.
  std::printf("0x%08X\n", zorvplatform::HashCString(Wide(args[0])));
  return kOk;
}

int NatSort(const Args& args) {
  if (!args.empty()) return UsageError("natsort", "reads lines from standard input");
  std::vector<CString> lines;
  std::string line;
  while (std::getline(std::cin, line)) lines.push_back(Wide(line));
  // stable_sort keeps lines that _NaturalCompare calls equal in their input order, as the help
  // text promises; with the test's input file10, file2, File1 the result is File1, file2, file10.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const CString& a, const CString& b) { return _NaturalCompare(a, b) < 0; });
  for (const auto& l : lines) std::printf("%s\n", Utf8(l).c_str());
  return kOk;
}

// Reads CODE: decimal (-2147483648 ... 4294967295) or hexadecimal with 0x
// (up to 8 digits).
bool ReadCode(const std::string& text, long long& value) {
  // Hex needs more than two characters, so a bare "0x" falls to the decimal path, where its digits
  // "0x" fail the digit check and the call returns false.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // A sign is taken only for decimal; "--3" leaves the digits "-3", and "-0x5" leaves "0x5", both
  // rejected by the digit check.
  const bool negative = !hex && !text.empty() && text[0] == '-';
  const std::string digits = text.substr(hex ? 2 : negative ? 1 : 0);
  // With at most 10 decimal or 8 hex digits, stoll cannot overflow (9999999999 fits easily), so
  // the range check below gets the true value.
  if (digits.empty() || digits.size() > (hex ? 8u : 10u) ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  value = std::stoll(digits, nullptr, hex ? 16 : 10);
  if (negative) value = -value;
  // "-2147483649" and "4294967296" pass the digit checks but fail here, so ErrText reports a usage
  // error for them.
  return value >= -2147483648LL && value <= 0xFFFFFFFFLL;
}

int ErrText(const Args& args) {
  if (args.size() != 1) return UsageError("errtext", "expects one CODE");
  long long code = 0;
  if (!ReadCode(args[0], code))
    return UsageError(
        "errtext", "CODE must be a 32-bit number (-2147483648 to 4294967295, or 0x and 1 to 8 hex digits)");
  // Casting through unsigned int folds the two spellings together: under two's-complement
  // wrapping, both 0xFFFFFFFD (4294967293) and -3 reach LibraryCodeText as -3.
  const std::string library = LibraryCodeText(static_cast<int>(static_cast<unsigned int>(code)));
  // Negative codes are the library's only; the system's codes are not negative.
  if (code >= 0)
    std::printf("%s\n", Utf8(zorvplatform::XlatErrorCode(static_cast<unsigned int>(code))).c_str());
  // The "library exception: " prefix appears only when a system line was printed above it; a
  // negative code prints the library's text alone, as one line.
  if (!library.empty()) std::printf("%s%s\n", code >= 0 ? "library exception: " : "", library.c_str());
  // Only a negative code without library text fails; any code from 0 up prints the system line and
  // exits kOk.
  if (code < 0 && library.empty()) {
    std::fprintf(stderr, "platformctl errtext: %lld is no code of the system or the library\n", code);
    return kFailure;
  }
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
    {"errtext", "CODE", "print the system's and the library's text for an error code", ErrText,
     "  CODE  a 32-bit number, decimal (negative too) or hexadecimal with 0x\n"
     "\n"
     "Prints the system's text for CODE (an errno value on Linux). For the codes of the\n"
     "library's own exception (-1, -3, -4, 11, 6025) a line \"library exception: ...\"\n"
     "follows; a negative code prints that text alone. Exit 1 for a negative code that\n"
     "neither knows."});
const Registration kAppInfo({"appinfo", "", "print executable folder and name, CPU count, pid, country",
                             AppInfo});

}  // namespace

// Any code outside the listed CException values returns an empty string, which ErrText reads as
// "the library has no text for this code".
std::string LibraryCodeText(int code) {
  using zorvplatform::CException;
  switch (code) {
    case CException::noCode:
      return "no code (a default-made exception; the library throws none)";
    case CException::writeFailed:
      return "writing to the file failed (the disk may be full, or the device failed)";
    case CException::invalidParameter:
      return "a framework call was given an invalid parameter";
    case CException::sharingViolation: {
      // The library's own message for a sharing violation.
      CString text;
      // Where the loaded message holds a %s, the first one is replaced by "the file"; the test
      // expects "...while accessing the file."
      zorvplatform::LoadStringW(text, zorvplatform::GetInstance(), 101 + CFileException::sharingViolation);
      std::string message = Utf8(text);
      const std::size_t at = message.find("%s");
      if (at != std::string::npos) message.replace(at, 2, "the file");
      return message + " Another program held it for the whole 10-second wait.";
    }
    case CException::pureVirtualCall:
      return "a pure virtual function was called";
    default:
      return {};
  }
}

}  // namespace platformctl
