// Path commands: fs path, fs validate, fs df.
#include <cstdio>
#include <sstream>

#include "command.h"

namespace platformctl {
namespace {

using zorvplatform::CPath;
using zorvplatform::CPathValidator;
using zorvplatform::IDriveInfo;

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The table is indexed by the result code itself: 0 gives valid and 4 gives invalid_characters, as
// the tests expect. Any code below 0 or above 10 prints as "unknown".
const char* ResultName(int result) {
  static const char* const kNames[] = {
      "valid",
      "drive_not_found",
      "too_short",
      "too_long",
      "invalid_characters",
      "relative_not_allowed",
      "removable_not_allowed",
      "network_not_allowed",
      "invalid_form",
      "drive_query_failed",
      "unsupported_drive_type",
  };
  return result >= 0 && result <= 10 ? kNames[result] : "unknown";
}

// Turns IDriveInfo's drive-type constants into the name that fs df prints after the number.
const char* DriveTypeName(int type) {
  switch (type) {
    case IDriveInfo::not_a_drive_path:
      return "not_a_drive_path";
    case IDriveInfo::undetermined:
      return "undetermined";
    case IDriveInfo::removable:
      return "removable";
    case IDriveInfo::fixed:
      return "fixed";
    case IDriveInfo::network:
      return "network";
    case IDriveInfo::cdrom:
      return "cdrom";
    case IDriveInfo::ramdisk:
      return "ramdisk";
    default:
      return "unknown";
  }
}

// Prints each part that CPath splits from the single argument. The test shows " /dir/a.b.txt "
// giving folder /dir, base name a.b and extension txt.
int Path(const Args& args) {
  if (args.size() != 1) return UsageError("fs path", "expects one PATH");
  CPath path(Wide(args[0]));
  std::printf("folder:             %s\n", Utf8(path.GetFolder()).c_str());
  std::printf("base name:          %s\n", Utf8(path.GetFileBaseName()).c_str());
  std::printf("extension:          %s\n", Utf8(path.GetFileExtension()).c_str());
  std::printf("absolute:           %s\n", YesNo(path.IsAbsolute()));
  std::printf("invalid characters: %s\n", YesNo(path.HasInvalidCharacters()));
  return kOk;
}

// Parses "unc,network,removable,relative" (any subset) into validator flags.
bool ParseAllow(const std::string& list, unsigned int& flags) {
  std::istringstream in(list);
  std::string word;
  bool any = false;
  // Splits on commas and ORs each known word into flags. flags may already hold bits from an
  // earlier --allow, so repeated options add up. An unknown or empty word, as in ",unc", fails the
  // whole list. An empty list yields no word and also fails, while a trailing comma, as in "unc,",
  // is accepted.
  while (std::getline(in, word, ',')) {
    if (word == "unc")
      flags |= CPathValidator::allow_unc;
    else if (word == "network")
      flags |= CPathValidator::allow_network_drive;
    else if (word == "removable")
      flags |= CPathValidator::allow_removable_drive;
    else if (word == "relative")
      flags |= CPathValidator::allow_relative;
    else
      return false;
    any = true;
  }
  return any;
}

int Validate(const Args& args) {
  const char* name = "fs validate";
  std::string text;
  bool havePath = false;
  unsigned int flags = 0;
  // PATH and --allow may come in either order; only the first argument that is not --allow becomes
  // PATH, even one that begins with '-'.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--allow") {
      if (i + 1 == args.size() || !ParseAllow(args[++i], flags))
        return UsageError(name, "--allow takes a list of unc, network, removable, relative");
    } else if (!havePath) {
      text = args[i];
      havePath = true;
    } else {
      return UsageError(name, "expects one PATH");
    }
  }
  if (!havePath) return UsageError(name, "expects one PATH");
  CString path = Wide(text);
  // The validator is given path itself. What is printed is the normalised form left there (the
  // test's "dir//f?le" comes back as "dir/f?le"), not the raw text.
  const int result =
      CPathValidator::Validate(path, static_cast<CPathValidator::flags>(flags), zorvplatform::GetDriveInfo());
  std::printf("result: %d %s\n", result, ResultName(result));
  std::printf("path:   %s\n", Utf8(path).c_str());
  // A refused path exits 1, while a malformed command line exits 2 through UsageError, so scripts
  // can tell the two apart.
  return result == CPathValidator::valid ? kOk : kFailure;
}

int DiskFree(const Args& args) {
  if (args.size() != 1) return UsageError("fs df", "expects one PATH");
  const CString path = Wide(args[0]);
  const unsigned long long free = zorvplatform::GetFreeDiskSpaceFromPath(path);
  // A value with every bit set signals failure. A missing path ends here with exit 1, before the
  // drive type is queried.
  if (free == ~0ull) {
    std::fprintf(stderr, "platformctl fs df: cannot read the free space of %s\n", args[0].c_str());
    return kFailure;
  }
  const int type = zorvplatform::GetDriveInfo().QueryDriveType(path);
  std::printf("free bytes: %llu\n", free);
  std::printf("drive type: %d %s\n", type, DriveTypeName(type));
  return kOk;
}

// Each Registration pairs a command name, its usage, a summary and its handler; kValidate adds a
// help text after these.
const Registration kPath({"fs path", "PATH", "show folder, base name, extension and form of PATH", Path});
const Registration kValidate(
    {"fs validate", "PATH [--allow unc,network,removable,relative]",
     "normalise and validate PATH; exit 1 when it is refused", Validate,
     "  --allow LIST  also accept what LIST names (comma-separated): unc (//server/share),\n"
     "                network, removable (drives of that type), relative (paths)\n"
     "\n"
     "Prints the result code and name, and the normalised path."});
const Registration kDiskFree({"fs df", "PATH", "free bytes for the caller and drive type at PATH", DiskFree});

}  // namespace
}  // namespace platformctl
