// CIniFile::Load and Save(path) on a generated file of about 20 MiB (20 000
// sections of 50 keys, UTF-8), side by side with inih filling an
// unordered_map from the same file and with a plain read of its bytes.
//
// Goals: Load at least twice as fast as inih; Save(path) of an unchanged
// model at most 1.2 times one Load.
#include <benchmark/benchmark.h>
#include <ini.h>  // inih

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>

#include "libplatform/ini.h"

namespace {

// One scratch directory per process, named by the process id and created on the first call. main
// removes it, with everything in it, at the end.
std::string FolderPath() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("ini_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// Converts a UTF-8 path into the string type that the library's file calls take.
CString Wide(const std::string& text) { return zorvplatform::NameFromUtf8(text); }

// The UTF-8 test file, made once.
const std::string& Utf8File() {
  // Built once, on the first call. main calls it before timing, so writing the file is never
  // measured.
  static const std::string path = [] {
    std::string p = FolderPath() + "/big.ini";
    std::string text;
    // Each section is a 16-byte header, 50 key lines of 20 bytes and a 2-byte blank line, 1 018
    // bytes in all. 20 000 sections make 20 360 000 bytes, within the 21 MiB reserved.
    text.reserve(21 << 20);
    char line[64];
    unsigned value = 12345;
    for (int s = 0; s < 20000; ++s) {
      std::snprintf(line, sizeof line, "[Section%05d]\r\n", s);
      text += line;
      for (int k = 0; k < 50; ++k) {
        // A fixed linear congruential step that wraps modulo 2^32, so every run writes the same
        // values. %010u pads each value to ten digits, which keeps every key line the same length.
        value = value * 1103515245u + 12345u;
        std::snprintf(line, sizeof line, "Key%02d = %010u\r\n", k, value);
        text += line;
      }
      text += "\r\n";
    }
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// The same model as the library writes it (UTF-16LE with a mark).
const std::string& Utf16File() {
  // Loads the UTF-8 file and saves the model under a new name, so both loads measure the same
  // content. It builds Utf8File first if that has not been made yet.
  static const std::string path = [] {
    std::string p = FolderPath() + "/big16.ini";
    CIniFile ini;
    ini.Load(Wide(Utf8File()));
    ini.Save(Wide(p));
    return p;
  }();
  return path;
}

void PlainRead(benchmark::State& state) {
  // The buffer is sized and allocated once, so each iteration times only the open, the read and
  // the close.
  std::string buffer(std::filesystem::file_size(Utf8File()), '\0');
  for (auto _ : state) {
    std::FILE* f = std::fopen(Utf8File().c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

// Stores each pair under section.name, and a repeated key overwrites the earlier value. Returning
// nonzero tells inih to go on parsing.
int InihHandler(void* user, const char* section, const char* name, const char* value) {
  auto& map = *static_cast<std::unordered_map<std::string, std::string>*>(user);
  map[std::string(section) + "." + name] = value;
  return 1;
}

void Inih(benchmark::State& state) {
  for (auto _ : state) {
    // The map is made and destroyed inside the loop, as each Load builds and drops its model, so
    // both sides pay for their containers.
    std::unordered_map<std::string, std::string> map;
    // ini_parse returns 0 only on success. Otherwise the run is marked as failed, and the reporter
    // leaves it out.
    if (ini_parse(Utf8File().c_str(), InihHandler, &map) != 0) state.SkipWithError("inih failed");
    benchmark::DoNotOptimize(map.size());
  }
}

void Load(benchmark::State& state) {
  CString path = Wide(Utf8File());
  for (auto _ : state) {
    // Constructing and destroying the model fall within the timing as well.
    CIniFile ini;
    if (!ini.Load(path)) state.SkipWithError("Load failed");
  }
}

void LoadUtf16(benchmark::State& state) {
  CString path = Wide(Utf16File());
  for (auto _ : state) {
    CIniFile ini;
    if (!ini.Load(path)) state.SkipWithError("Load failed");
  }
}

void SaveUnchanged(benchmark::State& state) {
  CString path = Wide(Utf8File());
  CIniFile ini;
  // Loaded once, outside timing. Every iteration then saves the same unchanged model to the file
  // it came from.
  ini.Load(path);
  auto before = std::filesystem::last_write_time(Utf8File());
  for (auto _ : state) {
    if (!ini.Save(path)) state.SkipWithError("Save failed");
  }
  // A Save that rewrote the file would move its modification time, so a changed time marks the run
  // as failed.
  if (std::filesystem::last_write_time(Utf8File()) != before)
    state.SkipWithError("Save wrote the unchanged file");
}

void SaveUnchangedUtf16(benchmark::State& state) {
  CString path = Wide(Utf16File());
  CIniFile ini;
  ini.Load(path);
  auto before = std::filesystem::last_write_time(Utf16File());
  for (auto _ : state) {
    if (!ini.Save(path)) state.SkipWithError("Save failed");
  }
  if (std::filesystem::last_write_time(Utf16File()) != before)
    state.SkipWithError("Save wrote the unchanged file");
}

void SaveChanged(benchmark::State& state) {
  CIniFile ini;
  ini.Load(Wide(Utf8File()));
  CString path = Wide(FolderPath() + "/out.ini");
  // Alternates the value, b on even iterations and a on odd ones, so every Save follows a change
  // and must write. The output goes to out.ini, which leaves the input files as they were.
  int n = 0;
  for (auto _ : state) {
    ini.WriteValue(_T("Section00000"), _T("Key00"), (n++ % 2) ? _T("a") : _T("b"));
    if (!ini.Save(path)) state.SkipWithError("Save failed");
  }
}

BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(Inih)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnchangedUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveChanged)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real and CPU time per iteration for the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // Errored runs and aggregate rows are left out, so Ratio prints n/a for a failed benchmark.
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      real[r.benchmark_name()] = r.GetAdjustedRealTime();
      cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // "a / b" in real time, and in CPU time, which a busy machine disturbs less.
  std::string Ratio(const std::string& a, const std::string& b) {
    // cpu is filled together with real, so checking real covers both maps.
    if (!real.count(a) || !real.count(b)) return "n/a";
    char text[64];
    // a over b: Inih at 300 ms and Load at 100 ms print 3.00x.
    std::snprintf(text, sizeof text, "%.2fx (CPU time %.2fx)", real[a] / real[b], cpu[a] / cpu[b]);
    return text;
  }
  std::map<std::string, double> real, cpu;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize comes first, so the command-line flags are read before the files are built.
  benchmark::Initialize(&argc, argv);
  Utf8File();
  Utf16File();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("summary: inih into an unordered_map takes %s one Load (goal >= 2)\n",
              reporter.Ratio("Inih", "Load").c_str());
  std::printf("summary: Load takes %s a plain read of the bytes\n",
              reporter.Ratio("Load", "PlainRead").c_str());
  std::printf("summary: Save(path) of an unchanged model takes %s one Load (goal <= 1.2)\n",
              reporter.Ratio("SaveUnchanged", "Load").c_str());
  std::printf("summary: the same for the UTF-16 file Save writes: %s one Load of it\n",
              reporter.Ratio("SaveUnchangedUtf16", "LoadUtf16").c_str());
  // Deletes the generated files, out.ini included.
  std::filesystem::remove_all(FolderPath());
  benchmark::Shutdown();
  return 0;
}
