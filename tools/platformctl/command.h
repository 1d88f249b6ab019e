// platformctl's command registry: each family's cmd_<family>.cpp registers
// its commands with a static Registration.
#pragma once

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
  const char* name;
  const char* usage;    // the arguments, e.g. "TEXT"
  const char* summary;  // one line
  int (*run)(const Args& args);
};

struct Registration {
  explicit Registration(Command command);
};

// Prints the usage line of `name` to stderr and returns kUsage.
int UsageError(const char* name, const std::string& why = {});

// The program's arguments as UTF-8. Windows: read from the wide command
// line, and the standard streams are switched to binary so that bytes pass
// through unchanged, as they do on Linux.
Args ProcessArguments(int argc, char** argv);

// Runs argv (looked up on PATH, no shell) and gives its exit code, 128 + the
// signal that ended it (Linux), or 127 when it could not be started.
int RunCommand(const Args& argv);

// Text conversions for output and arguments.
std::string Utf8(const CString& text);
CString Wide(const std::string& text);

}  // namespace platformctl
