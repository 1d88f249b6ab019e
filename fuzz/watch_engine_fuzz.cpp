// Arbitrary event batches over a small fake tree: the translation must not
// crash, must never keep a watch the backend no longer has, and must report
// only non-empty names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os/linux/watch_engine.h"

namespace {

using namespace zorvplatform;
using namespace zorvplatform::os;
using namespace zorvplatform::os::linux_backend;

const char* const kNames[] = {"a", "b", "c", "d"};

// Every directory path up to three levels below /r exists and holds a, b (directories) and c, d (files).
class FakeTree : public WatchBackend {
 public:
  int AddWatch(const std::string& path, bool, ErrorCode& error) override {
    if (std::count(path.begin(), path.end(), '/') > 4) {
      error = 2;
      return -1;
    }
    auto known = ids_.find(path);
    if (known != ids_.end() && live_.count(known->second) != 0) return known->second;
    live_.insert(next_);
    return ids_[path] = next_++;
  }
  void RemoveWatch(int watch) override { live_.erase(watch); }
  ErrorCode List(const std::string& path, std::vector<ListedEntry>& entries) override {
    if (std::count(path.begin(), path.end(), '/') > 3) return 0;
    for (int i = 0; i < 4; ++i) entries.push_back({kNames[i], i < 2});
    return 0;
  }
  std::set<int> live_;
  int next_ = 1;

 private:
  std::map<std::string, int> ids_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakeTree fs;
  TreeWatch tree(fs, "/r", true);
  if (tree.Start() != 0) return 0;
  std::vector<WatchEvent> batch;
  ChangeList out;
  static const std::uint32_t kKinds[] = {kWatchCreated,   kWatchDeleted, kWatchModified, kWatchAttributes,
                                         kWatchMovedFrom, kWatchMovedTo, kWatchRemoved,  kWatchOverflow};
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    std::uint8_t op = data[i], target = data[i + 1], extra = data[i + 2];
    if (op == 0xFF) {  // end of a batch
      tree.Translate(batch, out);
      batch.clear();
      continue;
    }
    WatchEvent event;
    event.watch = 1 + target % (fs.next_ + 1);
    event.flags = kKinds[op & 7] | ((op & 8) ? kWatchIsDirectory : 0);
    event.cookie = extra >> 4;
    event.name = (extra & 4) ? "" : kNames[extra & 3];
    if (event.flags & kWatchRemoved) fs.live_.erase(event.watch);
    batch.push_back(event);
  }
  tree.Translate(batch, out);
  for (int watch = 1; watch < fs.next_; ++watch)
    if (fs.live_.count(watch) == 0 && tree.PathOf(watch) != nullptr) __builtin_trap();
  for (const auto& change : out)
    if (change.second.IsEmpty() || change.first < 1 || change.first > 5) __builtin_trap();
  return 0;
}
