// platformctl: the library's services from the command line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"

namespace platformctl {

namespace {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: platformctl COMMAND [ARGS...]\n\ncommands:\n");
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const auto& c : commands) {
    std::string head = std::string(c.name) + " " + c.usage;
    std::fprintf(out, "  %-40s %s\n", head.c_str(), c.summary);
  }
  std::fprintf(out, "\nExit codes: 0 success, 1 failure, 2 bad arguments.\n");
}

}  // namespace

Registration::Registration(Command command) { Commands().push_back(command); }

int UsageError(const char* name, const std::string& why) {
  for (const auto& c : Commands()) {
    if (std::strcmp(c.name, name) == 0) {
      if (!why.empty()) std::fprintf(stderr, "platformctl %s: %s\n", name, why.c_str());
      std::fprintf(stderr, "usage: platformctl %s %s\n", c.name, c.usage);
      return kUsage;
    }
  }
  PrintUsage(stderr);
  return kUsage;
}

std::string Utf8(const CString& text) { return zorvplatform::NameToUtf8(text.View()); }

CString Wide(const std::string& text) { return zorvplatform::NameFromUtf8(text); }

}  // namespace platformctl

int main(int argc, char** argv) {
  using namespace platformctl;
  Args arguments = ProcessArguments(argc, argv);
  std::vector<char*> pointers;
  for (auto& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  argv = pointers.data();
  if (argc < 2) {
    PrintUsage(stderr);
    return kUsage;
  }
  if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    PrintUsage(stdout);
    return kOk;
  }
  // A command's name is one word ("guid") or two ("fs walk").
  if (argc >= 3) {
    std::string two = std::string(argv[1]) + " " + argv[2];
    for (const auto& c : Commands())
      if (two == c.name) return c.run(Args(argv + 3, argv + argc));
  }
  for (const auto& c : Commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(Args(argv + 2, argv + argc));
  }
  std::string prefix = std::string(argv[1]) + " ";
  bool family = false;
  for (const auto& c : Commands()) family = family || std::strncmp(c.name, prefix.c_str(), prefix.size()) == 0;
  if (family)
    std::fprintf(stderr, "platformctl: '%s' needs a subcommand\n", argv[1]);
  else
    std::fprintf(stderr, "platformctl: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return kUsage;
}
