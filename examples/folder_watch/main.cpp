// folder_watch: prints what changes in a folder and below it, each line with
// the local date and time at which the change was seen.
//
//   folder_watch DIR [SECONDS]     watch until interrupted, or for SECONDS
//
// The monitor is polled: no thread, and a question never blocks. Each poll
// fetches the changes collected since the last one, in the order they came.
#include <libplatform/platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using zorvplatform::CDirectoryMonitorEx;
using zorvplatform::CTimeStamp;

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
      return "renamed from";
    case 5:
      return "renamed to";
    default:
      return "changed";
  }
}

std::string Utf8(const CString& text) { return zorvplatform::NameToUtf8(text.View()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: folder_watch DIR [SECONDS]\n");
    return 2;
  }
  CDirectoryMonitorEx monitor(zorvplatform::NameFromUtf8(argv[1]));
  if (!monitor.StartWatch()) {
    std::fprintf(stderr, "folder_watch: cannot watch %s\n", argv[1]);
    return 1;
  }
  std::fprintf(stderr, "folder_watch: watching %s\n", argv[1]);
  const CTimeStamp end = CTimeStamp(true).IncSec(argc == 3 ? std::atoi(argv[2]) : 0);
  while (argc == 2 || CTimeStamp(true) < end) {
    if (monitor.IsChangePending()) {
      CTimeStamp now(true);
      CString date, time;
      now.FormatDate(date);  // local date and time, in the user's regional format
      now.FormatTime(time, /*withSeconds=*/true, /*withMilliseconds=*/false, /*truncate=*/false);
      for (const auto& [action, name] : monitor.GetChanges())
        std::printf("%s %s  %-12s %s\n", Utf8(date).c_str(), Utf8(time).c_str(), ActionName(action),
                    Utf8(name).c_str());
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}
