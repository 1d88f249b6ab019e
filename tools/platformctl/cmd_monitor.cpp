// Monitor commands: watch.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "command.h"

namespace platformctl {
namespace {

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

int Watch(const Args& args) {
  using namespace zorvplatform;
  std::string dir, file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--file" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
      if (file.empty()) return UsageError("watch", "NAME must not be empty");
    } else if (dir.empty() && !args[i].empty() && args[i] != "--file") {
      dir = args[i];
    } else {
      return UsageError("watch", "expects DIR and at most one --file NAME");
    }
  }
  if (dir.empty()) return UsageError("watch", "expects DIR");

  try {
    CDirectoryMonitor probe(Wide(dir));
  } catch (const CException& e) {
    std::fprintf(stderr, "platformctl watch: cannot watch %s: %s\n", dir.c_str(),
                 Utf8(XlatErrorCode(static_cast<unsigned int>(e.GetErrorCode()))).c_str());
    return kFailure;
  }

  std::unique_ptr<CDirectoryMonitorEx> tree;
  std::unique_ptr<CFileChangeMonitorEx> single;
  if (file.empty()) {
    tree = std::make_unique<CDirectoryMonitorEx>(Wide(dir));
    if (!tree->StartWatch()) {
      std::fprintf(stderr, "platformctl watch: cannot watch the tree below %s (watch limit reached?)\n",
                   dir.c_str());
      return kFailure;
    }
  } else {
    single = std::make_unique<CFileChangeMonitorEx>(Wide(dir + "/" + file));
  }
  for (;;) {
    std::vector<std::pair<unsigned long, CString>> changes;
    if (tree && tree->IsChangePending()) changes = tree->GetChanges();
    if (single && single->IsChangePending()) changes = single->GetChanges();
    for (const auto& [action, name] : changes) std::printf("%s %s\n", ActionName(action), Utf8(name).c_str());
    if (!changes.empty()) std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

const Registration kWatch({"watch", "DIR [--file NAME]",
                           "print each change below DIR (or of DIR/NAME) as ACTION NAME until interrupted",
                           Watch});

}  // namespace
}  // namespace platformctl
