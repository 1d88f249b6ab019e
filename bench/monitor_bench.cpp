// Starting a tree watch against its floor (a bare walk of the tree plus one
// watch per directory, made with the same system calls), and the latency from
// a write to IsChangePending answering true. Goal: starting costs at most 1.2
// times the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "libplatform/monitor.h"
#include "platform/os/directory.h"
#include "platform/os/linux/inotify_watcher.h"
#include "platform/os/process.h"

namespace {

namespace fs = std::filesystem;
using namespace zorvplatform;

// A tree of 5 000 directories: 10 x 10 x 49 below 100 middle ones, each with a file.
class Tree {
 public:
  Tree() {
    root_ = (fs::temp_directory_path() / ("monitor-bench-" + std::to_string(os::ProcessId()))).string();
    fs::remove_all(root_);
    int dirs = 0;
    for (int a = 0; a < 10; ++a)
      for (int b = 0; b < 10; ++b)
        for (int c = 0; c < 49 && dirs < 5000 - 111; ++c, ++dirs) {
          fs::path p = fs::path(root_) / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) /
                       ("c" + std::to_string(c));
          fs::create_directories(p);
          std::ofstream(p / "f.txt") << "x";
        }
    count_ = dirs + 111;
  }
  ~Tree() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }
  int count() const { return count_; }

 private:
  std::string root_;
  int count_ = 0;
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

// The floor: the same walk and the same watches, with nothing kept.
void WalkPlusWatch(const std::string& root) {
  os::ErrorCode error = 0;
  auto set = os::linux_backend::WatchSet::Create();
  std::vector<std::string> pending{root};
  bool is_root = true;
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    benchmark::DoNotOptimize(set->AddDirectoryWatch(dir, is_root, error));
    is_root = false;
    os::DirectoryReader reader;
    if (!reader.Open(dir)) continue;
    os::DirectoryEntry e;
    while (reader.Next(e))
      if (e.is_directory) pending.push_back(dir + "/" + std::string(e.name));
  }
}

void StartAndStop(const CString& root, benchmark::State& state) {
  CDirectoryMonitorEx monitor(root.GetString());
  if (!monitor.StartWatch()) state.SkipWithError("StartWatch failed");
}

void BM_WalkPlusWatchFloor(benchmark::State& state) {
  for (auto _ : state) WalkPlusWatch(TheTree().root());
  state.counters["dirs"] = TheTree().count();
}

void BM_StartWatch(benchmark::State& state) {
  CString root = NameFromUtf8(TheTree().root());
  for (auto _ : state) StartAndStop(root, state);
}

// Both, alternately, so that the machine's load falls on each alike; the
// ratio of the medians is the figure against the goal.
void BM_StartWatchOverFloor(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  CString root = NameFromUtf8(TheTree().root());
  std::vector<double> floor, start;
  for (auto _ : state) {
    auto t0 = Clock::now();
    WalkPlusWatch(TheTree().root());
    auto t1 = Clock::now();
    StartAndStop(root, state);
    auto t2 = Clock::now();
    floor.push_back(std::chrono::duration<double>(t1 - t0).count());
    start.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["ratio"] = median(start) / median(floor);
}

void BM_WriteToPending(benchmark::State& state) {
  const std::string file = TheTree().root() + "/a0/b0/c0/f.txt";
  CDirectoryMonitorEx monitor(NameFromUtf8(TheTree().root()).GetString());
  if (!monitor.StartWatch()) state.SkipWithError("StartWatch failed");
  std::FILE* out = std::fopen(file.c_str(), "ab");
  for (auto _ : state) {
    std::fputc('x', out);
    std::fflush(out);
    while (!monitor.IsChangePending()) {
    }
    state.PauseTiming();
    monitor.GetChanges();
    state.ResumeTiming();
  }
  std::fclose(out);
}

BENCHMARK(BM_WalkPlusWatchFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWatchOverFloor)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_WriteToPending)->Unit(benchmark::kMicrosecond);

// Prints the ratio of starting a watch to its floor after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) ratio_ = ratio->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (ratio_ > 0)
      std::printf(
          "start watch / (walk + one watch per directory), medians of alternate runs = %.2f (goal <= 1.20): "
          "%s\n",
          ratio_, ratio_ <= 1.2 ? "met" : "missed");
  }

 private:
  double ratio_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheTree();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
