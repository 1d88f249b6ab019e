// Walking a tree of about 100 000 files in 5 000 directories: CFileSearch
// against find, std::filesystem::recursive_directory_iterator and a bare
// getdents64 walker, side by side in one run. The tree is generated under
// /tmp at the start and removed at the end.
//
// Goal: CFileSearch at least as fast as find and at 80% or more of the bare
// walker's speed. Every walker produces each file's full path (find prints
// it to /dev/null; the bare walker builds it in a byte buffer).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "libplatform/files.h"

extern char** environ;

namespace {

constexpr int kTopDirectories = 50;
constexpr int kSubdirectories = 99;     // 50 + 50 * 99 = 5 000 directories
constexpr int kFilesPerDirectory = 20;  // 100 000 files

std::string g_root;
long g_expected_files = 0;

void MakeTree() {
  char pattern[] = "/tmp/walk_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_root = pattern;
  auto files = [](const std::string& dir) {
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      std::string name = dir + "/file_" + std::to_string(f) + (f % 3 == 0 ? ".txt" : ".dat");
      int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) std::abort();
      close(fd);
      ++g_expected_files;
    }
  };
  for (int t = 0; t < kTopDirectories; ++t) {
    std::string top = g_root + "/dir_" + std::to_string(t);
    mkdir(top.c_str(), 0755);
    files(top);
    for (int s = 0; s < kSubdirectories; ++s) {
      std::string sub = top + "/sub_" + std::to_string(s);
      mkdir(sub.c_str(), 0755);
      files(sub);
    }
  }
}

void RemoveTree() { std::filesystem::remove_all(g_root); }

void BM_CFileSearch(benchmark::State& state) {
  struct Counter : zorvplatform::CFileSearch::IFsCallback {
    long files = 0, dirs = 0;
    bool OnFile(const WCHAR* path) override {
      benchmark::DoNotOptimize(path[0]);
      ++files;
      return false;
    }
    bool OnDirectory(const WCHAR*) override {
      ++dirs;
      return false;
    }
  };
  CString root = zorvplatform::NameFromUtf8(g_root);
  for (auto _ : state) {
    Counter counter;
    zorvplatform::CFileSearch().FindFile(root, _T("*.*"), &counter, true);
    if (counter.files != g_expected_files) state.SkipWithError("wrong file count");
  }
  state.SetItemsProcessed(state.iterations() * g_expected_files);
}

void BM_Find(benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string root = g_root;
  char* argv[] = {const_cast<char*>("find"), root.data(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("find cannot run");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetItemsProcessed(state.iterations() * g_expected_files);
}

void BM_RecursiveDirectoryIterator(benchmark::State& state) {
  for (auto _ : state) {
    long files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(g_root)) {
      benchmark::DoNotOptimize(entry.path().native().data());
      if (!entry.is_directory()) ++files;
    }
    if (files != g_expected_files) state.SkipWithError("wrong file count");
  }
  state.SetItemsProcessed(state.iterations() * g_expected_files);
}

// The bare walker: getdents64 into a buffer, d_type for the kind, openat for
// subdirectories, and each file's path built in one byte buffer.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

long BareWalk(int fd, std::string& path) {
  long files = 0;
  alignas(8) char buffer[32768];
  std::size_t prefix = path.size();
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      auto* e = reinterpret_cast<LinuxDirent64*>(buffer + off);
      off += e->d_reclen;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      path.resize(prefix);
      path += '/';
      path += name;
      if (e->d_type == DT_DIR) {
        int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
          files += BareWalk(child, path);
          close(child);
        }
      } else {
        benchmark::DoNotOptimize(path.data());
        ++files;
      }
    }
  }
  path.resize(prefix);
  return files;
}

void BM_BareGetdents64(benchmark::State& state) {
  for (auto _ : state) {
    int fd = open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = g_root;
    long files = BareWalk(fd, path);
    close(fd);
    if (files != g_expected_files) state.SkipWithError("wrong file count");
  }
  state.SetItemsProcessed(state.iterations() * g_expected_files);
}

// Keeps each benchmark's mean time per walk for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        seconds[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

BENCHMARK(BM_CFileSearch)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_RecursiveDirectoryIterator)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareGetdents64)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char** argv) {
  MakeTree();
  // Let the new tree settle (written back, cached) before anything is timed.
  sync();
  {
    int fd = open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = g_root;
    BareWalk(fd, path);
    close(fd);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  RemoveTree();
  auto& s = reporter.seconds;
  auto speed = [&](const char* other) {
    // Speed of CFileSearch relative to `other` (>1: CFileSearch is faster).
    return s.count("BM_CFileSearch") && s.count(other) ? s[other] / s["BM_CFileSearch"] : 0.0;
  };
  std::printf("\nTree: %ld files in %d directories\n", g_expected_files,
              kTopDirectories * (1 + kSubdirectories));
  std::printf("CFileSearch speed vs find:                    %.2fx (goal >= 1.00) %s\n", speed("BM_Find"),
              speed("BM_Find") >= 1.0 ? "met" : "MISSED");
  std::printf("CFileSearch speed vs recursive_directory_iterator: %.2fx\n",
              speed("BM_RecursiveDirectoryIterator"));
  std::printf("CFileSearch speed vs bare getdents64 walker:  %.2fx (goal >= 0.80) %s\n",
              speed("BM_BareGetdents64"), speed("BM_BareGetdents64") >= 0.8 ? "met" : "MISSED");
  return 0;
}
