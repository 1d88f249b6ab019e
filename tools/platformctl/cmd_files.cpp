// File commands: fs walk, fs lock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <thread>

#include "command.h"

namespace platformctl {
namespace {

using zorvplatform::CFileLock;
using zorvplatform::CFileSearch;

// Whether a name matches a walk's pattern: "*" any run of characters, "?"
// one, "*.*" every name; Windows compares without regard to case, as its
// file names do.
bool NameMatches(const WCHAR* name, const WCHAR* pattern) {
  // "*.*" is taken as every name before matching, because the general matcher below would reject
  // names without a dot, such as "README".
  if (std::wcscmp(reinterpret_cast<const wchar_t*>(pattern), L"*.*") == 0) return true;
  const auto same = [](WCHAR a, WCHAR b) {
    // towlower is consulted only when kWindowsFileNames is set; elsewhere characters must be
    // equal.
    return a == b || (kWindowsFileNames &&
                      std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b)));
  };
  // star remembers the last '*' seen and resume the name position where it began matching. On a
  // mismatch the star takes one more character and matching starts again just after it. For
  // "*.txt" against "b.txt": '*' sets resume to "b.txt"; '.' fails against 'b', so name moves on
  // to ".txt", which then matches to the end.
  const WCHAR* star = nullptr;
  const WCHAR* resume = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != 0 && (*pattern == '?' || same(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

int Walk(const Args& args) {
  Options options;
  int exitCode = kOk;
  // When ParseOptions returns false, whatever it left in exitCode is returned; the test expects 2
  // for an unknown option such as -x.
  if (!ParseOptions("fs walk", args, {"-r", "-0"}, {}, options, exitCode)) return exitCode;
  const Args& positional = options.positional;
  if (positional.empty()) return UsageError("fs walk", "expects DIR");
  // More than two positional arguments usually means the shell expanded an unquoted pattern into
  // file names.
  if (positional.size() > 2)
    return UsageError("fs walk",
                      "expects DIR and at most one PATTERN; quote a pattern (\"*.txt\") so that the shell "
                      "does not expand it");
  if (positional.size() == 2 && positional[1].empty())
    return UsageError("fs walk", "PATTERN must not be empty");
  // A path naming a file rather than a folder ends here too, with exit 1.
  if (!zorvplatform::DirectoryExists(Wide(positional[0]))) {
    std::fprintf(stderr, "platformctl fs walk: %s is not a directory\n", positional[0].c_str());
    return kFailure;
  }
  // Lines "file PATH" and "dir PATH"; with -0 bare paths, each ended by NUL.
  struct Printer : CFileSearch::IFsCallback {
    Printer(bool bare, const CString& pattern) : bare(bare), pattern(pattern) {}
    // Files are printed without a check here, since the pattern goes to FindFile; folders are
    // filtered below by NameMatches on the last part of their path.
    bool OnFile(const WCHAR* path) override { return Print("file ", path); }
    bool OnDirectory(const WCHAR* path) override {
      const WCHAR* name = path;
      // The name starts after the last '/', or also after '\\' when kWindowsFileNames is set; a
      // path with no separator is its own name.
      for (const WCHAR* p = path; *p != 0; ++p)
        if (*p == '/' || (kWindowsFileNames && *p == '\\')) name = p + 1;
      return NameMatches(name, pattern) ? Print("dir ", path) : false;
    }
    bool Print(const char* kind, const WCHAR* path) const {
      if (!bare) std::fputs(kind, stdout);
      const std::string name = Utf8(path);
      std::fwrite(name.data(), 1, name.size(), stdout);
      // With -0 a NUL ends each path, so a name holding a line break still comes out as a single
      // entry.
      std::fputc(bare ? '\0' : '\n', stdout);
      return false;
    }
    bool bare;
    CString pattern;
  } printer(options.Has("-0"), Wide(positional.size() == 2 ? positional[1] : "*"));
  CFileSearch().FindFile(Wide(positional[0]), printer.pattern, &printer, options.Has("-r"));
  // Write errors that are still held in stdout's buffer show up only when it is flushed, so
  // checking here catches a list that was never fully written.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "platformctl fs walk: cannot write the list\n");
    return kFailure;
  }
  return kOk;
}

// fs lock's own exit codes, apart from the command's.
constexpr int kLockHeld = 75;        // held by another (try again later)
constexpr int kLockCannotMake = 73;  // the lock file cannot be made

// Why the lock file `lock` cannot be made, in words.
std::string WhyNoLockFile(const std::string& lock) {
  // When WhyCannotOpen gives no reason, the message falls back to "cannot lock PATH.lck".
  const std::string why = WhyCannotOpen(lock, true);
  return why.empty() ? "cannot lock " + lock : lock + ": " + why;
}

// Seconds as "30" or "2.5": 0 ... 1e6.
bool ReadSeconds(const std::string& text, double& seconds) {
  // Accepts digits with at most one '.', but not "." alone: "30", "0.5", ".5" and "5." pass, while
  // "soon", "-1" and "1e3" fail.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".")
    return false;
  seconds = std::strtod(text.c_str(), nullptr);
  return seconds <= 1e6;
}

int Lock(const Args& args) {
  std::size_t dashes = 0;
  while (dashes < args.size() && args[dashes] != "--") ++dashes;
  // Fails when there is no "--" at all or nothing follows it.
  if (dashes == args.size() || dashes + 1 == args.size())
    return UsageError("fs lock", "expects -- and a COMMAND");
  const Args before(args.begin(), args.begin() + static_cast<long>(dashes));
  const Args command(args.begin() + static_cast<long>(dashes) + 1, args.end());
  Options options;
  int exitCode = kOk;
  if (!ParseOptions("fs lock", before, {"--wait"}, {"--wait"}, options, exitCode)) return exitCode;
  if (options.positional.size() != 1) return UsageError("fs lock", "expects one PATH");
  double seconds = 0;
  // "--wait" alone means two seconds; a "--wait=S" value, read below, replaces that.
  if (options.Has("--wait")) seconds = 2;
  if (const auto wait = options.values.find("--wait");
      wait != options.values.end() && !ReadSeconds(wait->second, seconds))
    return UsageError("fs lock", "--wait takes seconds, e.g. --wait=30 or --wait=0.5");
  const std::string& path = options.positional[0];
  // CFileLock is given PATH itself; PATH.lck is the name used in the messages, and it is the file
  // the test sees while the command runs.
  const std::string lock = path + ".lck";
  // Try at once, then every 10 ms until the wait is over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    try {
      // held lives until RunCommand returns, so COMMAND runs while the lock is held, and the
      // command's exit code passes through unchanged.
      CFileLock held(Wide(path), false);
      return RunCommand(command);
    } catch (const CFileLock::failure& f) {
      // Failure code 1 is retried until the deadline; any other code ends at once with 73.
      if (f.code != 1) {
        std::fprintf(stderr, "platformctl fs lock: %s\n", WhyNoLockFile(lock).c_str());
        return kLockCannotMake;
      }
    }
    // The deadline is checked after each attempt, so there is at least one try even without
    // --wait.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "platformctl fs lock: %s is held by another%s\n", lock.c_str(),
               seconds > 0 ? " (gave up waiting)" : "");
  return kLockHeld;
}

const Registration kWalk(
    {"fs walk", "DIR [PATTERN] [-r] [-0]", "list the files in DIR whose names match PATTERN", Walk,
     "  PATTERN  \"*\" any run of characters, \"?\" one (default: every name); quote it\n"
     "           so that the shell does not expand it\n"
     "  -r  the whole tree: the files of every folder below DIR, and the folders\n"
     "      whose names match PATTERN, each after its contents (not DIR itself)\n"
     "  -0  bare paths, each ended by NUL, for xargs -0\n"
     "\n"
     "Without -0 each line is \"file PATH\" or \"dir PATH\". Without -r no folder is listed.\n"
     "Exit 1 when DIR is not a directory."});
const Registration kLock(
    {"fs lock", "PATH [--wait[=SECONDS]] -- COMMAND...",
     "run COMMAND (no shell) holding PATH.lck; exits with the command's code, 75 when held", Lock,
     "  --wait=SECONDS  wait up to SECONDS (e.g. 30 or 0.5) for another holder to let go;\n"
     "                  --wait alone waits two seconds. Without it, fail at once.\n"
     "  COMMAND...  the program and its arguments, run as given (looked up on PATH)\n"
     "\n"
     "Exit codes: the command's own, 128 + the signal that ended it, 127 when it could not be\n"
     "started, 75 when the lock is held by another, 73 when the lock file cannot be made (the\n"
     "message says why, e.g. that the folder does not exist)."});

}  // namespace
}  // namespace platformctl
