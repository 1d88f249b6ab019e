// Monitor commands: watch.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "command.h"

namespace platformctl {
namespace {

// Maps the numeric action of each change record to the word printed before its name; any code
// other than 1 to 5 prints as "unknown".
const char* ActionName(unsigned long action) {
  switch (action) {
    case 1:
      return "added";
    case 2:
      return "removed";
    case 3:
      return "modified";
    case 4:
      return "renamed-from";
    case 5:
      return "renamed-to";
    default:
      return "unknown";
  }
}

// Ends each record with `end` (a newline, or NUL with -0).
void PrintRecord(const std::string& text, char end) {
  // Writes the bytes as they are; with -0, a name that contains a newline still stays inside one
  // NUL-ended record.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc(end, stdout);
}

int Watch(const Args& args) {
  using namespace zorvplatform;
  std::string dir, file;
  bool single_file = false;
  char end = '\n';
  for (std::size_t i = 0; i < args.size(); ++i) {
    // "--file" is taken only when a value follows and no earlier --file was seen; a trailing or
    // second --file falls through to the last branch and is a usage error, because the later
    // branches skip it by name.
    if (args[i] == "--file" && i + 1 < args.size() && !single_file) {
      file = args[++i];
      single_file = true;
      if (file.empty()) return UsageError("watch", "NAME must not be empty");
    } else if (args[i] == "-0") {
      end = '\0';
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "--file") {
      return UsageError("watch", "unknown option " + args[i]);
    } else if (dir.empty() && !args[i].empty() && args[i] != "--file") {
      dir = args[i];
    } else {
      return UsageError("watch", "expects DIR and at most one --file NAME");
    }
  }
  if (dir.empty()) return UsageError("watch", "expects DIR");

  // The file monitor takes a backslash for "/", as it watches DIR/NAME.
  std::string path = dir + "/" + file;
  // For example, DIR "d" and NAME "sub\x.txt" give "d/sub/x.txt", so the checks below see only one
  // separator form.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (single_file) {
    if (IsRootedPath(file) || file[0] == '\\')
      return UsageError("watch", "NAME must be relative to DIR, not absolute: " + file);
    // NAME is non-empty here, so a trailing separator can only come from NAME itself, as in "sub/"
    // or "sub\".
    if (path.back() == '/')
      return UsageError("watch", "NAME must name a file, not end in a separator: " + file);
  }

  try {
    // The monitor is built and dropped at once; only a thrown CException matters here, and its
    // error code is turned into the message text.
    CDirectoryMonitor probe(Wide(dir));
  } catch (const CException& e) {
    std::fprintf(stderr, "platformctl watch: cannot watch %s: %s\n", dir.c_str(),
                 Utf8(XlatErrorCode(static_cast<unsigned int>(e.GetErrorCode()))).c_str());
    return kFailure;
  }
  if (single_file) {
    // path always holds the "/" added above and does not end in one, so rfind finds the separator
    // before the file name: "d/sub/x.txt" gives "d/sub".
    std::string folder = path.substr(0, path.rfind('/'));
    if (!DirectoryExists(Wide(folder))) {
      std::fprintf(stderr, "platformctl watch: cannot watch %s: its folder %s is not a directory\n",
                   path.c_str(), folder.c_str());
      return kFailure;
    }
  }

  std::unique_ptr<CDirectoryMonitorEx> tree;
  std::unique_ptr<CFileChangeMonitorEx> single;
  // Exactly one of tree and single is created. The loop below relies on that when it reads
  // ChangesLost from whichever one exists.
  if (!single_file) {
    tree = std::make_unique<CDirectoryMonitorEx>(Wide(dir));
    if (!tree->StartWatch()) {
      std::fprintf(stderr, "platformctl watch: cannot watch the tree below %s (watch limit reached?)\n",
                   dir.c_str());
      return kFailure;
    }
  } else {
    single = std::make_unique<CFileChangeMonitorEx>(Wide(path));
  }
  // Scripts wait for this line before they make the changes to be seen.
  std::fprintf(stderr, "platformctl watch: ready, watching %s\n", single ? path.c_str() : dir.c_str());
  // Polls every 100 ms and never returns; the command ends only when the process is interrupted.
  for (;;) {
    std::vector<std::pair<unsigned long, CString>> changes;
    if (tree && tree->IsChangePending()) changes = tree->GetChanges();
    if (single && single->IsChangePending()) changes = single->GetChanges();
    for (const auto& [action, name] : changes)
      PrintRecord(std::string(ActionName(action)) + " " + Utf8(name), end);
    bool lost = tree ? tree->ChangesLost() : single->ChangesLost();
    if (lost)
      PrintRecord(tree ? "lost: changes were lost; rescan the tree"
                       : "lost: changes were lost; look at the file again",
                  end);
    // Flushes only after printing, so a reader on a pipe gets each batch of records without
    // waiting for the buffer to fill.
    if (!changes.empty() || lost) std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The usage text promises the "ready" line on standard error, which scripts wait for before they
// make changes.
const Registration kWatch({"watch", "DIR [--file NAME] [-0]",
                           "print each change below DIR (or of DIR/NAME) as ACTION NAME until interrupted "
                           "(-0: end each record with NUL); says \"ready\" on standard error once watching",
                           Watch});

}  // namespace
}  // namespace platformctl
