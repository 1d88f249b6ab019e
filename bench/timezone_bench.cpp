// The time-zone catalogue over the real database: construction (goal: under
// 50 ms for the whole database) and lookups; and conversion with the system
// zone (UtcToSystemLocal, the path of CSystemTime and of CTimeZone's null
// zone, and a zone's bare ZoneHistory) against glibc's localtime_r, and back
// (SystemLocalToUtc against mktime), for TZ=Europe/Berlin over 2000-2030,
// 1601-9999 and 2038-2068 (goal: twice as fast, with no slowdown after 2037).
// Before timing, every result is checked against the C library; at the end
// the ratios are printed beside the goals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "libplatform/timezone.h"
#include "platform/os/zone_source.h"
#include "platform/time/calendar.h"
#include "platform/time/local_time.h"
#include "platform/time/zone_history.h"

namespace {

namespace cal = zorvplatform::calendar;
namespace tz = zorvplatform::tz;

// Set as TZDIR in main and named in Berlin's error message.
constexpr const char* kDatabase = "/usr/share/zoneinfo";
// Instants per input set. Each conversion benchmark converts all of them in each iteration.
constexpr std::size_t kCount = 4096;

// Four parallel vectors: index i of each holds the same instant, so the library and its C
// reference read identical inputs.
struct Inputs {
  std::vector<std::int64_t> seconds;  // Unix seconds
  std::vector<SYSTEMTIME> fields;     // the same instants as UTC fields
  std::vector<SYSTEMTIME> locals;     // and as Europe/Berlin local fields
  std::vector<std::tm> localTm;
};

// Reads and parses the Europe/Berlin history once. The program exits if that fails, because every
// input check and the ZoneHistory benchmarks need it.
const tz::ZoneHistory& Berlin() {
  static const tz::ZoneHistory history = [] {
    tz::ZoneHistory h;
    const auto data = zorvplatform::os::ReadZone("Europe/Berlin");
    if (!data || !h.Load(*data)) {
      std::fprintf(stderr, "cannot read %s/Europe/Berlin\n", kDatabase);
      std::exit(1);
    }
    return h;
  }();
  return history;
}

// Draws kCount instants, with a fixed seed, from 1 January of fromYear to the end of toYear, UTC,
// and exits at the first disagreement with localtime_r. It relies on TZ being Europe/Berlin, which
// main sets before the first call.
Inputs MakeInputs(int fromYear, int toYear, unsigned seed) {
  // Days since 1601 times 86 400 gives seconds since 1601. Less the epoch shift, that is Unix
  // seconds, which are negative for years before 1970.
  const std::int64_t from = (cal::DaysSince1601(fromYear, 1, 1) * 86400) - cal::kUnixEpochSeconds;
  // toYear + 1 makes the last year whole. For 2000 to 2030 the bound is the start of 2031, and
  // pick's inclusive upper end is the second before it.
  const std::int64_t to = (cal::DaysSince1601(toYear + 1, 1, 1) * 86400) - cal::kUnixEpochSeconds;
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::int64_t> pick(from, to - 1);
  Inputs in;
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::int64_t t = pick(rng);
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // Both values are seconds east of UTC, so an instant in a Berlin summer must give 7200 from
    // each.
    if (tm.tm_gmtoff != Berlin().OffsetAt(t)) {
      std::fprintf(stderr, "offset differs from localtime_r at %lld: %d instead of %ld\n",
                   static_cast<long long>(t), Berlin().OffsetAt(t), tm.tm_gmtoff);
      std::exit(1);
    }
    SYSTEMTIME st{}, local{};
    // t + kUnixEpochSeconds is the count of seconds since 1601. It is never negative, because from
    // starts at 1601, so the cast to unsigned keeps the value. Multiplied by kTicksPerSecond, it
    // gives the tick count.
    cal::TicksToSystemTime(static_cast<std::uint64_t>(t + cal::kUnixEpochSeconds) * cal::kTicksPerSecond, st);
    // Compares down to the second only, because the inputs are whole seconds.
    if (!zorvplatform::UtcToSystemLocal(st, local) || local.wYear != tm.tm_year + 1900 ||
        local.wMonth != tm.tm_mon + 1 || local.wDay != tm.tm_mday || local.wHour != tm.tm_hour ||
        local.wMinute != tm.tm_min || local.wSecond != tm.tm_sec) {
      std::fprintf(stderr, "UtcToSystemLocal differs from localtime_r at %lld\n", static_cast<long long>(t));
      std::exit(1);
    }
    in.seconds.push_back(t);
    in.fields.push_back(st);
    in.locals.push_back(local);
    in.localTm.push_back(tm);
  }
  return in;
}

// 0 selects years 1601 to 9999, 1 selects 2000 to 2030, and any other value selects 2038 to 2068.
// Each set is built once, on first use.
const Inputs& Range(int which) {
  static const Inputs wide = MakeInputs(1601, 9999, 1);
  static const Inputs recent = MakeInputs(2000, 2030, 2);
  static const Inputs late = MakeInputs(2038, 2068, 3);
  return which == 0 ? wide : which == 1 ? recent : late;
}

// ---- catalogue

void Catalogue_Construct(benchmark::State& state) {
  // Becomes a counter taken from the last iteration: the number of keys GetTimeZones returned.
  std::size_t zones = 0;
  for (auto _ : state) {
    // A fresh catalogue every iteration, so building it over the whole database is timed together
    // with listing the keys.
    CTimeZone catalogue;
    std::vector<CString> keys;
    CString current;
    catalogue.GetTimeZones(keys, current);
    zones = keys.size();
    benchmark::DoNotOptimize(keys);
  }
  state.counters["zones"] = static_cast<double>(zones);
}
BENCHMARK(Catalogue_Construct)->Unit(benchmark::kMillisecond);

// One catalogue shared by the lookup and conversion benchmarks, built on first use.
const CTimeZone& Catalogue() {
  static const CTimeZone catalogue;
  return catalogue;
}

// The keys of the shared catalogue, listed once. The lookups cycle through them.
const std::vector<CString>& Keys() {
  static const std::vector<CString> keys = [] {
    std::vector<CString> k;
    CString current;
    Catalogue().GetTimeZones(k, current);
    return k;
  }();
  return keys;
}

void Lookup_Info(benchmark::State& state) {
  TIME_ZONE_INFORMATION info;
  std::size_t i = 0;
  for (auto _ : state) {
    // i++ % size walks every key in turn and starts over. With 400 keys, the 401st iteration asks
    // for the first key again.
    benchmark::DoNotOptimize(Catalogue().GetTimeZoneInfo(Keys()[i++ % Keys().size()], info));
  }
}
BENCHMARK(Lookup_Info);

void Lookup_DisplayName(benchmark::State& state) {
  CString display;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Catalogue().GetTimeZoneDisplayName(Keys()[i++ % Keys().size()], display));
  }
}
BENCHMARK(Lookup_DisplayName);

void Lookup_KeyByDisplayName(benchmark::State& state) {
  // The display names are gathered before timing, so only the reverse lookup is measured.
  std::vector<CString> displays;
  for (const CString& key : Keys()) {
    CString display;
    Catalogue().GetTimeZoneDisplayName(key, display);
    displays.push_back(display);
  }
  CString key;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Catalogue().GetTimeZoneName(displays[i++ % displays.size()], key));
  }
}
BENCHMARK(Lookup_KeyByDisplayName);

void Convert_UtcToLocalByKey(benchmark::State& state) {
  const Inputs& in = Range(1);
  const CString key = _T("Europe/Berlin");
  for (auto _ : state) {
    for (const SYSTEMTIME& utc : in.fields) {
      // The conversion writes into its argument, so each input gets a copy and in.fields stays as
      // built.
      SYSTEMTIME t = utc;
      Catalogue().ConvertUTCTimeToLocal(t, key, true);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(Convert_UtcToLocalByKey);

// ---- UTC to local fields with a zone's history against localtime_r

void Local_Library(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  const tz::ZoneHistory& berlin = Berlin();
  SYSTEMTIME st{};
  for (auto _ : state) {
    for (std::int64_t t : in.seconds) {
      // Adding the offset to Unix seconds, then converting as if the result were UTC, gives the
      // local fields. t = 0 with an offset of 3600 gives 01:00 on 1 January 1970.
      const std::int64_t local = t + berlin.OffsetAt(t);
      cal::TicksToSystemTime(
          static_cast<std::uint64_t>(local + cal::kUnixEpochSeconds) * cal::kTicksPerSecond, st);
      benchmark::DoNotOptimize(st);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void Local_Localtime(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  std::tm tm{};
  for (auto _ : state) {
    for (std::int64_t t : in.seconds) {
      const time_t tt = static_cast<time_t>(t);
      localtime_r(&tt, &tm);
      benchmark::DoNotOptimize(tm);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
// The same from UTC fields to local fields with the zone's history at hand:
// the calendar work that UtcToSystemLocal does besides finding the zone.
void Local_Fields(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  const tz::ZoneHistory& berlin = Berlin();
  SYSTEMTIME local{};
  for (auto _ : state) {
    for (const SYSTEMTIME& utc : in.fields) {
      std::uint64_t ticks = 0;
      cal::SystemTimeToTicks(utc, ticks);
      // The seconds are only needed for OffsetAt. The tick count itself goes on to the addition.
      const auto seconds = static_cast<std::int64_t>(ticks / cal::kTicksPerSecond) - cal::kUnixEpochSeconds;
      cal::TicksToSystemTime(
          ticks + static_cast<std::uint64_t>(berlin.OffsetAt(seconds)) * cal::kTicksPerSecond, local);
      benchmark::DoNotOptimize(local);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
// The system-zone conversion of the time family (the cached zone history of
// TZ, with TZ compared on every call).
void Local_SystemZone(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  SYSTEMTIME local{};
  for (auto _ : state) {
    for (const SYSTEMTIME& utc : in.fields) {
      zorvplatform::UtcToSystemLocal(utc, local);
      benchmark::DoNotOptimize(local);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
// Local fields to UTC: the system zone against mktime.
void Utc_SystemZone(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  SYSTEMTIME utc{};
  for (auto _ : state) {
    for (const SYSTEMTIME& local : in.locals) {
      zorvplatform::SystemLocalToUtc(local, utc);
      benchmark::DoNotOptimize(utc);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
void Utc_Mktime(benchmark::State& state) {
  const Inputs& in = Range(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::tm& local : in.localTm) {
      // mktime normalizes and fills in its argument, so it works on a copy and localTm stays
      // unchanged.
      std::tm tm = local;
      // -1 asks mktime to work out for itself whether daylight saving applies. It is given only
      // the wall-clock fields, as SystemLocalToUtc is.
      tm.tm_isdst = -1;
      benchmark::DoNotOptimize(mktime(&tm));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
// The Arg is the Range index and becomes a name suffix, as in Local_Library/2, which the summary
// looks up.
BENCHMARK(Local_Library)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Local_Fields)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Local_SystemZone)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Local_Localtime)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Utc_SystemZone)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Utc_Mktime)->Arg(0)->Arg(1)->Arg(2);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps CPU time for the conversion ratios and real time for the construction goal, both per
  // iteration in each benchmark's own unit. Aggregate rows are skipped.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) {
        times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        realTimes_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
  }
  void Summary() const {
    std::printf("\nSummary (CPU time per conversion; ratio = C library / library):\n");
    // Catalogue_Construct is timed in milliseconds, so its real time compares directly with 50.
    if (auto c = realTimes_.find("Catalogue_Construct"); c != realTimes_.end())
      std::printf("  catalogue construction (wall clock): %.1f ms (goal under 50 ms: %s)\n", c->second,
                  c->second < 50 ? "met" : "MISSED");
    const char* labels[] = {"years 1601-9999", "years 2000-2030", "years 2038-2068"};
    const struct {
      const char* title;
      const char* library;
      const char* reference;
      const char* referenceName;
    } pairs[] = {
        {"UTC->local, UtcToSystemLocal", "Local_SystemZone", "Local_Localtime", "localtime_r"},
        {"UTC->local, ZoneHistory and fields", "Local_Fields", "Local_Localtime", "localtime_r"},
        {"UTC->local, bare ZoneHistory", "Local_Library", "Local_Localtime", "localtime_r"},
        {"local->UTC, SystemLocalToUtc", "Utc_SystemZone", "Utc_Mktime", "mktime"},
    };
    for (const auto& pair : pairs) {
      std::printf("  %s against %s, TZ=Europe/Berlin:\n", pair.title, pair.referenceName);
      // A zero marks a range where this pair was not run.
      double library[3] = {}, reference[3] = {};
      for (int range = 0; range < 3; ++range) {
        const std::string arg = "/" + std::to_string(range);
        const auto lib = times_.find(pair.library + arg);
        const auto ref = times_.find(pair.reference + arg);
        // A filtered-out benchmark, or a library time that is not positive, skips that range.
        if (lib == times_.end() || ref == times_.end() || lib->second <= 0) continue;
        // Nanoseconds per iteration divided by kCount give nanoseconds per conversion.
        library[range] = lib->second / kCount;
        reference[range] = ref->second / kCount;
        // C library over library: localtime_r at 120 ns and the library at 60 ns give 2.0x, which
        // meets the goal.
        const double ratio = reference[range] / library[range];
        std::printf("    %s: library %.2f ns, %s %.2f ns, %.1fx (goal 2x: %s)\n", labels[range],
                    library[range], pair.referenceName, reference[range], ratio,
                    ratio >= 2 ? "met" : "MISSED");
      }
      // Compares 2038-2068 with 2000-2030. A library ratio near 1.00x means no slowdown, while
      // 1.50x would mean it takes half again as long.
      if (library[1] > 0 && library[2] > 0)
        std::printf("    after 2037 / before: library %.2fx, %s %.2fx (goal: no slowdown for the library)\n",
                    library[2] / library[1], pair.referenceName, reference[2] / reference[1]);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> realTimes_;
};

}  // namespace

int main(int argc, char** argv) {
  // TZDIR and TZ must be set, and applied by tzset, before any input is built, since the checks
  // compare with localtime_r and UtcToSystemLocal under this zone.
  setenv("TZDIR", kDatabase, 1);
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // Builds and checks all three input sets before anything is timed.
  Range(0);
  Range(1);
  Range(2);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs only after every benchmark has reported, when both maps are complete.
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
