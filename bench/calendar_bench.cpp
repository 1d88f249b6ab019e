// Calendar conversions of the time family against the C library
// (gmtime_r, timegm) and C++20 <chrono> calendar types, on the same random
// instants of years 1601 to 9999 and 2000 to 2030. Before timing, every
// result is checked against gmtime_r/timegm; at the end the ratios are
// printed beside the goals (3.5x gmtime_r, 5x timegm).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/time/calendar.h"

namespace {

namespace cal = zorvplatform::calendar;
using namespace std::chrono;

// Number of instants in each input set. Every benchmark converts all of them in each iteration, so
// the item counts and the summary's per-conversion times divide by it.
constexpr std::size_t kCount = 4096;
// Bounds for the two input sets, in ticks of 100 ns counted from 1601-01-01. MakeInputs divides
// ticks by 10 000 000 to get seconds, and ToFields_Chrono divides them by 10 000 to get
// milliseconds from kEpoch1601.
constexpr std::uint64_t kTicks2000 = 125911584000000000;
constexpr std::uint64_t kTicks2031 = 135379296000000000;
constexpr std::uint64_t kTicks10000 = 2650467744000000000;

// Four parallel vectors: index i of each holds the same instant, so a library benchmark and its
// reference read identical instants.
struct Inputs {
  std::vector<std::uint64_t> ticks;  // whole milliseconds
  std::vector<SYSTEMTIME> fields;    // the same instants as fields
  std::vector<std::tm> tms;          // ... as struct tm
  std::vector<time_t> seconds;       // ... as Unix seconds
};

// Draws kCount instants in [from, to) with a fixed seed, so every run times the same inputs. It
// ends the program at the first disagreement with gmtime_r or timegm.
Inputs MakeInputs(std::uint64_t from, std::uint64_t to, unsigned seed) {
  std::mt19937_64 rng(seed);
  // The distribution includes both of its bounds, hence to - 1 for a half-open range.
  std::uniform_int_distribution<std::uint64_t> pick(from, to - 1);
  Inputs in;
  for (std::size_t i = 0; i < kCount; ++i) {
    // Drops the sub-millisecond part, so 123 456 789 becomes 123 450 000. The fields can then
    // carry the whole value, and the round trip below comes back exactly.
    const std::uint64_t ticks = pick(rng) / 10000 * 10000;
    SYSTEMTIME st{};
    cal::TicksToSystemTime(ticks, st);
    // Whole seconds since 1601, less the shift to the Unix epoch, because gmtime_r and timegm take
    // Unix seconds. The check below compares no milliseconds, so the dropped fraction does not
    // matter.
    const time_t seconds = static_cast<time_t>(ticks / 10'000'000) - cal::kUnixEpochSeconds;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // The library's results must be the C library's.
    if (tm.tm_year + 1900 != st.wYear || tm.tm_mon + 1 != st.wMonth || tm.tm_mday != st.wDay ||
        tm.tm_hour != st.wHour || tm.tm_min != st.wMinute || tm.tm_sec != st.wSecond ||
        tm.tm_wday != st.wDayOfWeek) {
      std::fprintf(stderr, "mismatch with gmtime_r at tick %llu\n", static_cast<unsigned long long>(ticks));
      std::exit(1);
    }
    std::uint64_t back = 0;
    // timegm normalizes the struct it is given, so it works on a copy and tm is stored as gmtime_r
    // filled it.
    std::tm copy = tm;
    // Both directions must round-trip: the fields back to the identical tick count, and the struct
    // tm back to the same Unix seconds.
    if (!cal::SystemTimeToTicks(st, back) || back != ticks || timegm(&copy) != seconds) {
      std::fprintf(stderr, "mismatch with timegm at tick %llu\n", static_cast<unsigned long long>(ticks));
      std::exit(1);
    }
    in.ticks.push_back(ticks);
    in.fields.push_back(st);
    in.tms.push_back(tm);
    in.seconds.push_back(seconds);
  }
  return in;
}

// Index 0 selects years 1601 to 9999, and any other value selects 2000 to 2030. Each set is built
// and checked once, on first use, and kept for the life of the process.
const Inputs& Range(int which) {
  static const Inputs wide = MakeInputs(0, kTicks10000, 1);
  static const Inputs recent = MakeInputs(kTicks2000, kTicks2031, 2);
  return which == 0 ? wide : recent;
}

// ---- ticks -> fields

void ToFields_Library(benchmark::State& state) {
  // state.range(0) is the Arg given at registration, 0 or 1, and picks the input set.
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  SYSTEMTIME st{};
  for (auto _ : state) {
    for (std::uint64_t t : in.ticks) {
      cal::TicksToSystemTime(t, st);
      benchmark::DoNotOptimize(st);
    }
  }
  // Each iteration converts all kCount instants, so items per second count single conversions.
  state.SetItemsProcessed(state.iterations() * kCount);
}

void ToFields_Gmtime(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  std::tm tm{};
  for (auto _ : state) {
    for (time_t s : in.seconds) {
      gmtime_r(&s, &tm);
      benchmark::DoNotOptimize(tm);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Day zero of the tick scale as a chrono day point. Adding a tick count's milliseconds to it gives
// that instant on the system clock.
constexpr auto kEpoch1601 = sys_days{year{1601} / January / 1};

void ToFields_Chrono(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::uint64_t t : in.ticks) {
      const auto ms = kEpoch1601 + milliseconds{static_cast<std::int64_t>(t / 10000)};
      // floor rounds down even before 1970, where the count is negative. For 1969-12-31 12:00, at
      // -0.5 days, it gives December 31, where truncation would give January 1. So ms - day is
      // never negative.
      const auto day = floor<days>(ms);
      const year_month_day ymd{day};
      const hh_mm_ss<milliseconds> hms{ms - day};
      const weekday wd{day};
      benchmark::DoNotOptimize(ymd);
      benchmark::DoNotOptimize(hms);
      benchmark::DoNotOptimize(wd);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// ---- fields -> ticks

void ToTicks_Library(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    for (const SYSTEMTIME& st : in.fields) {
      cal::SystemTimeToTicks(st, ticks);
      benchmark::DoNotOptimize(ticks);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void ToTicks_Timegm(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::tm& tm : in.tms) {
      // timegm normalizes its argument, so each call gets a fresh copy, and the copy is part of
      // the timed work.
      std::tm copy = tm;
      benchmark::DoNotOptimize(timegm(&copy));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void ToTicks_Chrono(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const SYSTEMTIME& st : in.fields) {
      const year_month_day ymd{year{st.wYear}, month{st.wMonth}, day{st.wDay}};
      std::uint64_t ticks = 0;
      // ymd.ok() rejects impossible dates such as 30 February, and the other tests reject
      // out-of-range time fields. Invalid input leaves ticks at 0.
      if (ymd.ok() && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000) {
        const auto ms = sys_days{ymd} - kEpoch1601 + hours{st.wHour} + minutes{st.wMinute} +
                        seconds{st.wSecond} + milliseconds{st.wMilliseconds};
        // Milliseconds since 1601 times 10 000 gives ticks: 1 ms past day zero is 10 000 ticks.
        ticks = static_cast<std::uint64_t>(duration_cast<milliseconds>(ms).count()) * 10000;
      }
      benchmark::DoNotOptimize(ticks);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Registers each benchmark with Arg 0 and Arg 1, giving names such as ToFields_Library/0, which
// the summary looks up.
#define CALENDAR_BENCH(fn) BENCHMARK(fn)->Arg(0)->Arg(1)
CALENDAR_BENCH(ToFields_Library);
CALENDAR_BENCH(ToFields_Gmtime);
CALENDAR_BENCH(ToFields_Chrono);
CALENDAR_BENCH(ToTicks_Library);
CALENDAR_BENCH(ToTicks_Timegm);
CALENDAR_BENCH(ToTicks_Chrono);

// Keeps each run's time per conversion for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Prints the runs as usual, then stores each run's CPU time per iteration under its name.
  // Aggregate rows are skipped, and a later run with the same name replaces an earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  void Summary() const {
    std::printf("\nSummary (CPU time per conversion; ratio = reference / library):\n");
    for (int range = 0; range < 2; ++range) {
      const char* label = range == 0 ? "years 1601-9999" : "years 2000-2030";
      // A goal of 0 prints the ratio with no goal, as on the <chrono> lines.
      Line("ticks->fields", label, "ToFields", "Gmtime", "gmtime_r", 3.5, range);
      Line("ticks->fields", label, "ToFields", "Chrono", "<chrono>", 0, range);
      Line("fields->ticks", label, "ToTicks", "Timegm", "timegm", 5.0, range);
      Line("fields->ticks", label, "ToTicks", "Chrono", "<chrono>", 0, range);
    }
  }

 private:
  void Line(const char* what, const char* label, const char* group, const char* ref, const char* refName,
            double goal, int range) const {
    // Rebuilds the names the Args produce. Group ToFields, ref Gmtime and range 1 give
    // ToFields_Library/1 and ToFields_Gmtime/1.
    const std::string arg = "/" + std::to_string(range);
    const auto lib = times_.find(std::string(group) + "_Library" + arg);
    const auto other = times_.find(std::string(group) + "_" + ref + arg);
    // Either benchmark may have been left out by a filter, and the line is then skipped. It is
    // also skipped when the library time is not positive, since the division would be meaningless.
    if (lib == times_.end() || other == times_.end() || lib->second <= 0) return;
    // Reference over library: gmtime_r at 70 ns and the library at 20 ns per conversion give 3.5x,
    // which just meets that goal.
    const double ratio = other->second / lib->second;
    // Times are nanoseconds per iteration, the default unit, so dividing by kCount gives
    // nanoseconds per conversion.
    std::printf("  %s, %s: library %.2f ns, %s %.2f ns, %.1fx", what, label, lib->second / kCount, refName,
                other->second / kCount, ratio);
    if (goal > 0) std::printf(" (goal %.1fx: %s)", goal, ratio >= goal ? "met" : "MISSED");
    std::printf("\n");
  }

  // Maps each run name to its adjusted CPU time per iteration.
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);  // gmtime_r and timegm take the zone lock either way
  // Makes the C library read the TZ value just set.
  tzset();
  // Builds and checks both input sets here, so their cost, and any exit on a mismatch, come before
  // the first timed run.
  Range(0);
  Range(1);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs only after every benchmark has reported, when times_ is complete.
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
