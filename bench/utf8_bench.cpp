// UTF-8 check, UTF-16 conversion and lowercasing against glibc's iconv, ICU
// and memcpy, on the same inputs in one run. Ends with the ratios against
// the goals.
//
// Inputs: 4 MiB of ASCII text, of mixed text in words (2-, 3- and 4-byte
// characters in words of one script), of random characters of every length
// (branch-heavy), and batches of short mixed strings of 16 and 64 bytes.
// Every contender returns a new string on each call, as CUtf8String does: the
// references allocate it at the size they may need and convert into it.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "libplatform/utf8_string.h"

namespace {

constexpr std::size_t kLongSize = 4 << 20;
constexpr std::size_t kShortCount = 4096;

std::string Encode(char32_t cp) {
  const char32_t text[2] = {cp, 0};
  return CUtf8String(text).c_str();
}

std::string AsciiText(std::mt19937& rng) {
  static const char* words[] = {"the",  "quick",  "brown", "Fox",   "jumps",   "over",    "a",
                                "lazy", "DOG",    "while", "Seven", "wizards", "quietly", "hex",
                                "JOBS", "number", "42",    "of",    "files,"};
  std::string s;
  while (s.size() < kLongSize) {
    s += words[rng() % std::size(words)];
    s += rng() % 12 ? ' ' : '\n';
  }
  s.resize(kLongSize);
  return s;
}

// Words of one script each: Latin with accents, Greek, Cyrillic (2 bytes),
// CJK, Georgian (3 bytes), emoji and Deseret (4 bytes), some ASCII.
std::string MixedWords(std::mt19937& rng, std::size_t size) {
  struct Script {
    char32_t first, count;
  };
  static const Script scripts[] = {{0x41, 26},       {0xC0, 0x3F},   {0x391, 0x38},   {0x410, 0x40},
                                   {0x4E00, 0x5000}, {0x10A0, 0x26}, {0x1F600, 0x40}, {0x10400, 0x50}};
  std::string s;
  while (s.size() < size) {
    const Script& sc = scripts[rng() % std::size(scripts)];
    std::size_t letters = 2 + rng() % 8;
    for (std::size_t i = 0; i < letters; ++i) s += Encode(sc.first + rng() % sc.count);
    s += ' ';
  }
  return s;
}

std::string MixedRandom(std::mt19937& rng) {
  std::string s;
  while (s.size() < kLongSize) {
    switch (rng() % 4) {
      case 0:
        s += Encode(0x20 + rng() % 0x5F);
        break;
      case 1:
        s += Encode(0x80 + rng() % 0x780);
        break;
      case 2:
        s += Encode(0x800 + rng() % 0xD000);  // below the surrogates
        break;
      default:
        s += Encode(0x10000 + rng() % 0x100000);
    }
  }
  return s;
}

// Cuts mixed text into strings of about `size` bytes at character boundaries.
std::vector<std::string> ShortStrings(std::mt19937& rng, std::size_t size) {
  std::string text = MixedWords(rng, kShortCount * (size + 4));
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (out.size() < kShortCount) {
    std::size_t end = pos + size;
    while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    out.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

struct Input {
  std::string name;
  std::vector<std::string> texts;  // one long text, or many short ones
  std::size_t bytes = 0;
};

std::vector<Input>& Inputs() {
  static std::vector<Input> inputs = [] {
    std::mt19937 rng(2026);
    std::vector<Input> in;
    in.push_back({"ascii", {AsciiText(rng)}});
    in.push_back({"mixed_words", {MixedWords(rng, kLongSize)}});
    in.push_back({"mixed_random", {MixedRandom(rng)}});
    in.push_back({"short16", ShortStrings(rng, 16)});
    in.push_back({"short64", ShortStrings(rng, 64)});
    for (auto& i : in)
      for (auto& t : i.texts) i.bytes += t.size();
    return in;
  }();
  return inputs;
}

// Buffers the references write into, made once.
struct Scratch {
  std::vector<char> bytes;
  std::vector<UChar> units;
  explicit Scratch(std::size_t n) : bytes(n * 2 + 64), units(n + 64) {}
};

using Body = std::function<void(const std::string&, Scratch&)>;

void Register(const std::string& op, const std::string& impl, const Body& body) {
  for (Input& input : Inputs()) {
    std::string name = op + "/" + impl + "/" + input.name;
    benchmark::RegisterBenchmark(name.c_str(), [&input, body](benchmark::State& state) {
      std::size_t largest = 0;
      for (const auto& t : input.texts) largest = std::max(largest, t.size());
      Scratch scratch(largest);
      for (auto _ : state)
        for (const auto& t : input.texts) body(t, scratch);
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
    });
  }
}

iconv_t Iconv() {
  static iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  return cd;
}

void IconvToUtf16(const std::string& text, Scratch& scratch) {
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out = reinterpret_cast<char*>(scratch.units.data());
  std::size_t out_left = scratch.units.size() * 2;
  iconv(Iconv(), nullptr, nullptr, nullptr, nullptr);
  std::size_t r = iconv(Iconv(), &in, &in_left, &out, &out_left);
  benchmark::DoNotOptimize(r);
  benchmark::DoNotOptimize(out);
}

UCaseMap* CaseMap() {
  static UCaseMap* map = [] {
    UErrorCode error = U_ZERO_ERROR;
    return ucasemap_open("", 0, &error);
  }();
  return map;
}

void RegisterAll() {
  // Validation.
  Register("check", "utf8_check", [](const std::string& text, Scratch&) {
    benchmark::DoNotOptimize(CUtf8String::utf8_check(reinterpret_cast<const unsigned char*>(text.c_str())));
  });
  Register("check", "memcpy", [](const std::string& text, Scratch& scratch) {
    std::memcpy(scratch.bytes.data(), text.data(), text.size());
    benchmark::DoNotOptimize(scratch.bytes.data());
    benchmark::ClobberMemory();
  });
  Register("check", "icu", [](const std::string& text, Scratch&) {
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &error);
    benchmark::DoNotOptimize(length);
  });
  Register("check", "iconv", IconvToUtf16);

  // UTF-16 conversion.
  Register("towide", "ToWide", [](const std::string& text, Scratch&) {
    zorvplatform::WString wide = CUtf8String::ToWide(text.c_str());
    benchmark::DoNotOptimize(wide.data());
  });
  Register("towide", "icu", [](const std::string& text, Scratch&) {
    zorvplatform::WString wide(text.size(), 0);
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &length,
                  text.data(), static_cast<int32_t>(text.size()), &error);
    wide.resize(static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(wide.data());
  });
  Register("towide", "iconv", [](const std::string& text, Scratch&) {
    zorvplatform::WString wide(text.size(), 0);
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out = reinterpret_cast<char*>(wide.data());
    std::size_t out_left = wide.size() * 2;
    iconv(Iconv(), nullptr, nullptr, nullptr, nullptr);
    iconv(Iconv(), &in, &in_left, &out, &out_left);
    wide.resize(wide.size() - out_left / 2);
    benchmark::DoNotOptimize(wide.data());
  });

  // Lowercasing.
  // MakeLower maps the same strings over and over: after the first round
  // they are lowercase already, and it only reads them.
  for (Input& input : Inputs()) {
    std::string name = "lower/MakeLower/" + input.name;
    benchmark::RegisterBenchmark(name.c_str(), [&input](benchmark::State& state) {
      std::vector<CUtf8String> strings;
      for (const auto& t : input.texts) strings.emplace_back(std::string(t));
      for (auto _ : state)
        for (auto& s : strings) benchmark::DoNotOptimize(s.MakeLower().c_str());
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
    });
  }
  // The same on a fresh copy of the input each time (which holds capitals to
  // map): the copy is counted, as the references count their new string.
  for (Input& input : Inputs()) {
    std::string name = "lower/MakeLower_copy/" + input.name;
    benchmark::RegisterBenchmark(name.c_str(), [&input](benchmark::State& state) {
      std::vector<CUtf8String> originals, strings;
      for (const auto& t : input.texts) originals.emplace_back(std::string(t));
      strings = originals;
      for (auto _ : state)
        for (std::size_t k = 0; k < strings.size(); ++k) {
          strings[k] = originals[k];
          benchmark::DoNotOptimize(strings[k].MakeLower().c_str());
        }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.bytes));
    });
  }
  Register("lower", "icu_utf8", [](const std::string& text, Scratch&) {
    std::string lower(text.size() + text.size() / 2 + 16, 0);
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = ucasemap_utf8ToLower(CaseMap(), lower.data(), static_cast<int32_t>(lower.size()),
                                          text.data(), static_cast<int32_t>(text.size()), &error);
    lower.resize(static_cast<std::size_t>(length));
    benchmark::DoNotOptimize(lower.data());
  });
}

// Keeps every run's CPU time per iteration for the summary (the machines
// are shared: CPU time is steadier than wall time there).
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0)
        seconds[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

void Summary(const Collector& c) {
  auto ratio = [&](const std::string& ours, const std::string& ref) {
    auto a = c.seconds.find(ours), b = c.seconds.find(ref);
    return a == c.seconds.end() || b == c.seconds.end() ? 0.0 : b->second / a->second;
  };
  int missed = 0;
  auto goal = [&](const std::string& what, double value, double target) {
    bool met = value >= target;
    missed += !met;
    std::printf("  %-46s %7.2fx  (goal %5.2fx) %s\n", what.c_str(), value, target, met ? "met" : "MISSED");
  };
  std::printf("\nSpeed relative to the references (higher is faster):\n");
  for (const Input& in : Inputs()) {
    const std::string& n = in.name;
    if (n == "ascii")
      goal("utf8_check vs memcpy, " + n, ratio("check/utf8_check/" + n, "check/memcpy/" + n), 0.70);
    if (n.rfind("mixed", 0) == 0)
      goal("utf8_check vs ICU validation, " + n, ratio("check/utf8_check/" + n, "check/icu/" + n), 3.0);
    else
      std::printf("  %-46s %7.2fx\n", ("utf8_check vs ICU validation, " + n).c_str(),
                  ratio("check/utf8_check/" + n, "check/icu/" + n));
    std::printf("  %-46s %7.2fx\n", ("utf8_check vs iconv, " + n).c_str(),
                ratio("check/utf8_check/" + n, "check/iconv/" + n));
    goal("ToWide vs ICU u_strFromUTF8, " + n, ratio("towide/ToWide/" + n, "towide/icu/" + n), 2.0);
    std::printf("  %-46s %7.2fx\n", ("ToWide vs iconv, " + n).c_str(),
                ratio("towide/ToWide/" + n, "towide/iconv/" + n));
    // The mixed goals are measured on a fresh copy, which has capitals to
    // map; the plain line maps text that is lowercase after its first round.
    double lower = ratio("lower/MakeLower/" + n, "lower/icu_utf8/" + n);
    double fresh = ratio("lower/MakeLower_copy/" + n, "lower/icu_utf8/" + n);
    if (n == "ascii")
      goal("MakeLower vs ICU ucasemap_utf8ToLower, " + n, lower, 20.0);
    else
      std::printf("  %-46s %7.2fx\n", ("MakeLower vs ICU ucasemap_utf8ToLower, " + n).c_str(), lower);
    if (n.rfind("mixed", 0) == 0)
      goal("MakeLower on a fresh copy vs ICU, " + n, fresh, 3.0);
    else
      std::printf("  %-46s %7.2fx\n", ("MakeLower on a fresh copy vs ICU, " + n).c_str(), fresh);
  }
  std::printf("%d goal(s) missed\n", missed);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  Summary(collector);
  benchmark::Shutdown();
  return 0;
}
