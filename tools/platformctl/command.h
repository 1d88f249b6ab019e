// platformctl's command registry: each family's cmd_<family>.cpp registers
// its commands with a static Registration. The registry is the one usage
// table: the overall usage, `COMMAND --help`, the manual page and the bash
// completion are all printed from it, so they cannot disagree.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "libplatform/platform.h"

namespace platformctl {

// Exit codes shared by every command.
constexpr int kOk = 0;
constexpr int kFailure = 1;  // the operation failed (the command says why)
constexpr int kUsage = 2;    // bad arguments

using Args = std::vector<std::string>;

struct Command {
  const char* name;     // one word ("guid") or a family and a word ("fs walk")
  const char* usage;    // the arguments, e.g. "DIR PATTERN [-r]"
  const char* summary;  // one line
  int (*run)(const Args& args);
  // Optional further text for `COMMAND --help` and the manual page, lines
  // separated by '\n'. A line "  TERM  text" (two spaces, the term, two or
  // more spaces, its explanation) describes an argument or option; other
  // lines are running text, and an empty line starts a new paragraph.
  const char* details = "";
};

struct Registration {
  explicit Registration(Command command);
};

// Prints the usage line of `name` to stderr and returns kUsage.
int UsageError(const char* name, const std::string& why = {});

// A command's arguments split into options and the other words.
struct Options {
  Args positional;
  std::set<std::string> flags;                // the flags given
  std::map<std::string, std::string> values;  // options with a value: "--zone KEY" or "--zone=KEY"
  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
};

// Splits `args`: a word that starts with "--", or with "-" and a character
// other than a digit, or that is one of `flags`, is an option; "--" ends the
// options. Options that are neither in `flags` nor in `valued` are refused
// with a usage error naming them (returning false, `exitCode` set).
bool ParseOptions(const char* name, const Args& args, const std::set<std::string>& flags,
                  const std::set<std::string>& valued, Options& out, int& exitCode);

// "YYYY-MM-DD hh:mm:ss UTC" for seconds since 1970.
std::string UtcText(long seconds);

// The program's arguments as UTF-8. Windows: read from the wide command
// line, and the standard streams are switched to binary so that bytes pass
// through unchanged, as they do on Linux.
Args ProcessArguments(int argc, char** argv);

// Whether file names are Windows names: "\\" separates too, and case is
// ignored.
extern const bool kWindowsFileNames;

// Runs argv (looked up on PATH, no shell) and gives its exit code, 128 + the
// signal that ended it (Linux), or 127 when it could not be started.
int RunCommand(const Args& argv);

// Whether `path` is absolute, or at least rooted, as the system reads it:
// it starts with "/" (Linux), or with a separator or a drive letter and ":"
// (Windows).
bool IsRootedPath(const std::string& path);

// Why `path` cannot be opened for reading (or, with `create`, for writing,
// made when missing), in words: a missing folder, a folder in its place, or
// the system's text for the open's error. Empty when it can be opened (a
// file made for the test is removed again).
std::string WhyCannotOpen(const std::string& path, bool create);

// What a code of the library's exception (CException) means, in words;
// empty for other codes.
std::string LibraryCodeText(int code);

// The time-zone keys, one a line (for the bash completion).
int PrintZoneKeys();

// Text conversions for output and arguments.
std::string Utf8(const CString& text);
CString Wide(const std::string& text);

}  // namespace platformctl
