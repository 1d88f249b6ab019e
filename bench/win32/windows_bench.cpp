// The Windows builds against the calls a Windows programmer would otherwise
// make, side by side in one run: UTF-8 conversion (MultiByteToWideChar,
// WideCharToMultiByte), case mapping (LCMapStringEx, on the text as UTF-16,
// and with the conversions a caller holding UTF-8 needs), the calendar
// (FileTimeToSystemTime, SystemTimeToFileTime), explicit-zone conversion
// (SystemTimeToTzSpecificLocalTime and back), the directory walk (a plain
// recursive FindFirstFileExW walk) and INI reading (GetPrivateProfileStringW
// for every key of a 1 MiB file).
//
// A small harness of its own: each line runs the library and the system call
// in turn, repetition after repetition, and prints the minimum and median
// time per item and the ratio of the medians (system / library: above 1 the
// library is faster) beside the line's goal. Before timing, both sides are
// checked to give the same results.
//
//   windows_bench [--repetitions N] [--filter TEXT] [--tsv FILE]
//
// --tsv writes one line per measurement (line, contender, minimum and median
// in ns per item), from which scripts/bench-windows sets the 32-bit kind
// beside the 64-bit one.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "libplatform/files.h"
#include "libplatform/ini.h"
#include "libplatform/timezone.h"
#include "libplatform/utf8_string.h"
#include "platform/time/calendar.h"

namespace {

namespace cal = zorvplatform::calendar;
using Clock = std::chrono::steady_clock;

// Results are added here so that no call is optimised away.
volatile std::uint64_t g_sink = 0;
void Keep(std::uint64_t value) { g_sink = g_sink + value; }

// ---- inputs

std::string Encode(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Words of English text, mixed case.
std::string AsciiText(std::mt19937& rng, std::size_t size) {
  static const char* words[] = {"the",  "quick",  "brown", "Fox",   "jumps",   "over",    "a",
                                "lazy", "DOG",    "while", "Seven", "wizards", "quietly", "hex",
                                "JOBS", "number", "42",    "of",    "files,"};
  std::string s;
  while (s.size() < size) {
    s += words[rng() % std::size(words)];
    s += rng() % 12 ? ' ' : '\n';
  }
  s.resize(size);
  return s;
}

// Words of one script each, in both cases: Latin with accents, Greek,
// Cyrillic (2 bytes), CJK, Georgian (3 bytes), Deseret (4 bytes), ASCII.
// Whole characters, at most `size` bytes, filled up with spaces.
std::string MixedText(std::mt19937& rng, std::size_t size) {
  struct Script {
    char32_t first, count;
  };
  static const Script scripts[] = {{0x41, 58},       {0xC0, 0x3F},   {0x391, 0x38},  {0x410, 0x40},
                                   {0x4E00, 0x5000}, {0x10A0, 0x26}, {0x10400, 0x50}};
  std::string s;
  for (;;) {
    const Script& sc = scripts[rng() % std::size(scripts)];
    const std::size_t letters = 2 + rng() % 8;
    for (std::size_t i = 0; i <= letters; ++i) {
      const std::string c = i == letters ? std::string(" ") : Encode(sc.first + rng() % sc.count);
      if (s.size() + c.size() > size) {
        s.append(size - s.size(), ' ');
        return s;
      }
      s += c;
    }
  }
}

std::wstring SystemWide(const std::string& utf8) {
  std::wstring out(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

std::wstring TempFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, base);
  std::wstring path = std::wstring(base) + name + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "windows_bench: %s\n", what.c_str());
  std::exit(1);
}

// ---- the harness

struct Contender {
  std::string name;
  std::function<void()> run;  // one pass over the line's inputs
};

struct Line {
  std::string group;  // "text", "case", ... (ratios are summed up by group)
  std::string name;
  std::size_t items;  // per pass, for the time per item
  double goal;        // the least ratio system / library; 0: none
  Contender library;
  std::vector<Contender> system;
};

struct Timing {
  double min_ns, median_ns;  // per item
};

struct Options {
  int repetitions = 9;
  std::string filter;
  std::string tsv;
};

// Times the contenders of `line` in turn: per repetition, each runs as many
// passes as fill about 20 ms (at least one).
std::vector<Timing> Measure(const Line& line, int repetitions) {
  std::vector<const Contender*> all{&line.library};
  for (const Contender& c : line.system) all.push_back(&c);
  std::vector<int> passes;
  for (const Contender* c : all) {
    const auto start = Clock::now();
    c->run();  // also warms caches and first-use tables
    const double once = std::chrono::duration<double>(Clock::now() - start).count();
    passes.push_back(std::max(1, static_cast<int>(0.02 / std::max(once, 1e-9))));
  }
  std::vector<std::vector<double>> samples(all.size());
  for (int r = 0; r < repetitions; ++r) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      const auto start = Clock::now();
      for (int p = 0; p < passes[k]; ++p) all[k]->run();
      const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      samples[k].push_back(ns / passes[k] / static_cast<double>(line.items));
    }
  }
  std::vector<Timing> out;
  for (auto& s : samples) {
    std::sort(s.begin(), s.end());
    out.push_back({s.front(), s[s.size() / 2]});
  }
  return out;
}

std::string Time(double ns) {
  char text[32];
  if (ns < 1e3)
    std::snprintf(text, sizeof text, "%.1f ns", ns);
  else if (ns < 1e6)
    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  return text;
}

int RunLines(const std::vector<Line>& lines, const Options& options) {
  std::FILE* tsv = options.tsv.empty() ? nullptr : std::fopen(options.tsv.c_str(), "w");
  if (!options.tsv.empty() && tsv == nullptr) Fail("cannot write " + options.tsv);
  std::printf("%-34s %-34s %11s %11s %8s %6s\n", "line (time per item)", "contender", "min", "median",
              "ratio", "goal");
  int missed = 0;
  for (const Line& line : lines) {
    if (!options.filter.empty() && line.name.find(options.filter) == std::string::npos) continue;
    const std::vector<Timing> t = Measure(line, options.repetitions);
    std::printf("%-34s %-34s %11s %11s\n", line.name.c_str(), line.library.name.c_str(),
                Time(t[0].min_ns).c_str(), Time(t[0].median_ns).c_str());
    if (tsv != nullptr)
      std::fprintf(tsv, "%s\t%s\t%s\t%.3f\t%.3f\n", line.group.c_str(), line.name.c_str(),
                   line.library.name.c_str(), t[0].min_ns, t[0].median_ns);
    for (std::size_t k = 0; k < line.system.size(); ++k) {
      const double ratio = t[k + 1].median_ns / t[0].median_ns;
      // The goal holds against the first system contender, the bare call.
      const bool judged = k == 0 && line.goal > 0;
      const bool met = !judged || ratio >= line.goal;
      if (!met) ++missed;
      char goal[16] = "";
      if (judged) std::snprintf(goal, sizeof goal, ">=%.1f", line.goal);
      std::printf("%-34s %-34s %11s %11s %7.2fx %6s%s\n", "", line.system[k].name.c_str(),
                  Time(t[k + 1].min_ns).c_str(), Time(t[k + 1].median_ns).c_str(), ratio, goal,
                  met ? "" : "  MISSED");
      if (tsv != nullptr)
        std::fprintf(tsv, "%s\t%s\t%s\t%.3f\t%.3f\n", line.group.c_str(), line.name.c_str(),
                     line.system[k].name.c_str(), t[k + 1].min_ns, t[k + 1].median_ns);
    }
    std::fflush(stdout);
  }
  if (tsv != nullptr) std::fclose(tsv);
  std::printf("%d goal%s missed\n", missed, missed == 1 ? "" : "s");
  return 0;
}

// ---- text conversion and case mapping

struct TextInput {
  std::string name;
  std::vector<std::string> utf8;  // one long text, or a batch of short ones
  std::vector<std::wstring> wide;
  std::size_t bytes = 0;
};

TextInput MakeTextInput(const std::string& name, std::vector<std::string> texts) {
  TextInput in{name, std::move(texts), {}, 0};
  for (const std::string& s : in.utf8) {
    in.wide.push_back(SystemWide(s));
    in.bytes += s.size();
  }
  return in;
}

std::vector<TextInput> TextInputs() {
  std::mt19937 rng(2024);
  // Long texts of 32 KiB: every block either side allocates for them (the
  // UTF-16 form of the ASCII text takes 64 KiB) stays below the size from
  // which Wine's heap maps each block afresh from the system (about 120 KiB
  // under Wine 8.0, where a block of 128 KiB costs some hundred times its
  // filling). Windows' own heap does that only from 508 KiB (32-bit) or
  // 1016 KiB (64-bit), so larger texts here would time the page faults of one
  // emulator rather than either conversion.
  constexpr std::size_t kLong = 32 << 10, kBatch = 4096;
  std::vector<std::string> short16, short64;
  for (std::size_t i = 0; i < kBatch; ++i) short16.push_back(MixedText(rng, 16));
  for (std::size_t i = 0; i < kBatch; ++i) short64.push_back(MixedText(rng, 64));
  std::vector<TextInput> inputs;
  inputs.push_back(MakeTextInput("short mixed 16 B", std::move(short16)));
  inputs.push_back(MakeTextInput("short mixed 64 B", std::move(short64)));
  inputs.push_back(MakeTextInput("long ASCII 32 KiB", {AsciiText(rng, kLong)}));
  inputs.push_back(MakeTextInput("long mixed 32 KiB", {MixedText(rng, kLong)}));
  return inputs;
}

// What a Windows programmer writes: the result string made at the most it
// may need, converted into, cut to size.
std::wstring SystemToWide(const std::string& s) { return SystemWide(s); }

std::string SystemFromWide(const std::wstring& w) {
  std::string out(w.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

std::wstring SystemMapCase(const std::wstring& w, DWORD how) {
  std::wstring out(w.size(), L'\0');
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, how, w.data(), static_cast<int>(w.size()), out.data(),
                              static_cast<int>(out.size()), nullptr, nullptr, 0);
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

// The text mapped in a string of its own (the copy stands for the caller's
// string, which the mapping changes in place); returned as it is, so that
// only the mapping and that copy are timed.
CUtf8String LibraryMapCase(const std::string& s, bool lower) {
  CUtf8String copy{std::string(s)};  // the bytes, taken as they are
  if (lower)
    copy.MakeLower();
  else
    copy.MakeUpper();
  return copy;
}

void AddTextLines(std::vector<Line>& lines, const std::vector<TextInput>& inputs) {
  for (const TextInput& in : inputs) {
    for (std::size_t i = 0; i < in.utf8.size(); ++i) {
      const std::u16string mine = CUtf8String::ToWide(in.utf8[i].c_str());
      if (mine.size() != in.wide[i].size() ||
          std::memcmp(mine.data(), in.wide[i].data(), mine.size() * sizeof(char16_t)) != 0)
        Fail("ToWide and MultiByteToWideChar differ on " + in.name);
      if (std::string(CUtf8String(in.wide[i].c_str()).c_str()) != SystemFromWide(in.wide[i]))
        Fail("FromWide and WideCharToMultiByte differ on " + in.name);
    }
    const TextInput* p = &in;
    lines.push_back({"text",
                     "ToWide, " + in.name,
                     in.utf8.size(),
                     2.0,
                     {"CUtf8String::ToWide",
                      [p] {
                        for (const std::string& s : p->utf8) Keep(CUtf8String::ToWide(s.c_str()).size());
                      }},
                     {{"MultiByteToWideChar", [p] {
                         for (const std::string& s : p->utf8) Keep(SystemToWide(s).size());
                       }}}});
    lines.push_back({"text",
                     "FromWide, " + in.name,
                     in.utf8.size(),
                     2.0,
                     {"CUtf8String(const WCHAR*)",
                      [p] {
                        for (const std::wstring& w : p->wide) Keep(CUtf8String(w.c_str()).size());
                      }},
                     {{"WideCharToMultiByte", [p] {
                         for (const std::wstring& w : p->wide) Keep(SystemFromWide(w).size());
                       }}}});
  }
  // Case mapping: the library maps UTF-8 (Unicode 9.0 simple mappings), the
  // system UTF-16 with its own tables; the results are compared after
  // conversion and differences are counted, not fatal (newer Unicode
  // versions map a few more characters).
  for (const TextInput& in : inputs) {
    for (bool lower : {true, false}) {
      if (!lower && in.name.find("long mixed") == std::string::npos) continue;
      const DWORD how = lower ? LCMAP_LOWERCASE : LCMAP_UPPERCASE;
      std::size_t differ = 0;
      for (std::size_t i = 0; i < in.utf8.size(); ++i)
        differ += std::string(LibraryMapCase(in.utf8[i], lower).c_str()) !=
                  SystemFromWide(SystemMapCase(in.wide[i], how));
      if (differ != 0)
        std::printf("note: %s of %s: %zu of %zu texts map differently (Unicode versions)\n",
                    lower ? "MakeLower" : "MakeUpper", in.name.c_str(), differ, in.utf8.size());
      const TextInput* p = &in;
      lines.push_back({"case",
                       std::string(lower ? "MakeLower, " : "MakeUpper, ") + in.name,
                       in.utf8.size(),
                       2.0,
                       {lower ? "CUtf8String::MakeLower" : "CUtf8String::MakeUpper",
                        [p, lower] {
                          for (const std::string& s : p->utf8) Keep(LibraryMapCase(s, lower).size());
                        }},
                       {{"LCMapStringEx on UTF-16",
                         [p, how] {
                           for (const std::wstring& w : p->wide) Keep(SystemMapCase(w, how).size());
                         }},
                        {"UTF-8 -> UTF-16, LCMapStringEx, back", [p, how] {
                           for (const std::string& s : p->utf8)
                             Keep(SystemFromWide(SystemMapCase(SystemToWide(s), how)).size());
                         }}}});
    }
  }
}

// ---- calendar and explicit zone

bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void AddTimeLines(std::vector<Line>& lines) {
  constexpr std::size_t kCount = 4096;
  constexpr std::uint64_t kTicks1601 = 0, kTicks10000 = 2650467744000000000;
  constexpr std::uint64_t kTicks2000 = 125911584000000000, kTicks2031 = 135379296000000000;
  std::mt19937_64 rng(1601);
  static std::vector<std::uint64_t> ticks, recent;
  static std::vector<SYSTEMTIME> fields, recent_fields;
  for (std::size_t i = 0; i < kCount; ++i) {
    ticks.push_back((kTicks1601 + rng() % (kTicks10000 - kTicks1601)) / 10000 * 10000);
    recent.push_back((kTicks2000 + rng() % (kTicks2031 - kTicks2000)) / 10000 * 10000);
  }
  for (std::uint64_t t : ticks) {
    SYSTEMTIME mine{}, theirs{};
    const FILETIME ft = cal::TicksToFileTime(t);
    if (!cal::TicksToSystemTime(t, mine) || !FileTimeToSystemTime(&ft, &theirs) || !SameFields(mine, theirs))
      Fail("TicksToSystemTime and FileTimeToSystemTime differ");
    std::uint64_t back = 0;
    FILETIME back_ft{};
    if (!cal::SystemTimeToTicks(mine, back) || !SystemTimeToFileTime(&mine, &back_ft) || back != t ||
        cal::FileTimeToTicks(back_ft) != t)
      Fail("SystemTimeToTicks and SystemTimeToFileTime differ");
    fields.push_back(mine);
  }
  for (std::uint64_t t : recent) {
    SYSTEMTIME st{};
    cal::TicksToSystemTime(t, st);
    recent_fields.push_back(st);
  }
  lines.push_back({"calendar",
                   "ticks -> fields, 1601-9999",
                   kCount,
                   1.0,
                   {"TicksToSystemTime",
                    [] {
                      SYSTEMTIME st;
                      for (std::uint64_t t : ticks) Keep(cal::TicksToSystemTime(t, st) + st.wDay);
                    }},
                   {{"FileTimeToSystemTime", [] {
                       SYSTEMTIME st;
                       for (std::uint64_t t : ticks) {
                         const FILETIME ft = cal::TicksToFileTime(t);
                         Keep(FileTimeToSystemTime(&ft, &st) + st.wDay);
                       }
                     }}}});
  lines.push_back({"calendar",
                   "fields -> ticks, 1601-9999",
                   kCount,
                   1.0,
                   {"SystemTimeToTicks",
                    [] {
                      std::uint64_t t = 0;
                      for (const SYSTEMTIME& st : fields) Keep(cal::SystemTimeToTicks(st, t) + t);
                    }},
                   {{"SystemTimeToFileTime", [] {
                       FILETIME ft{};
                       for (const SYSTEMTIME& st : fields)
                         Keep(SystemTimeToFileTime(&st, &ft) + ft.dwLowDateTime);
                     }}}});

  // Central European rules: the last Sunday of March at 02:00 and of
  // October at 03:00.
  static TIME_ZONE_INFORMATION zone{};
  zone.Bias = -60;
  zone.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
  zone.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
  zone.DaylightBias = -60;
  static std::vector<SYSTEMTIME> locals;
  std::size_t differ = 0;
  for (const SYSTEMTIME& utc : recent_fields) {
    SYSTEMTIME mine{}, theirs{};
    if (!CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &utc, &mine) ||
        !::SystemTimeToTzSpecificLocalTime(&zone, &utc, &theirs))
      Fail("SystemTimeToTzSpecificLocalTime failed");
    differ += !SameFields(mine, theirs);
    locals.push_back(mine);
  }
  if (differ != 0) std::printf("note: UTC -> zone time: %zu of %zu results differ\n", differ, kCount);
  differ = 0;
  for (const SYSTEMTIME& local : locals) {
    SYSTEMTIME mine{}, theirs{};
    if (!CTimeZone::TzSpecificLocalTimeToSystemTime(&zone, &local, &mine) ||
        !::TzSpecificLocalTimeToSystemTime(&zone, &local, &theirs))
      Fail("TzSpecificLocalTimeToSystemTime failed");
    differ += !SameFields(mine, theirs);
  }
  if (differ != 0) std::printf("note: zone time -> UTC: %zu of %zu results differ\n", differ, kCount);
  lines.push_back({"zone",
                   "UTC -> zone time, 2000-2030",
                   kCount,
                   1.0,
                   {"CTimeZone::SystemTimeToTzSpecific...",
                    [] {
                      SYSTEMTIME st;
                      for (const SYSTEMTIME& utc : recent_fields)
                        Keep(CTimeZone::SystemTimeToTzSpecificLocalTime(&zone, &utc, &st) + st.wHour);
                    }},
                   {{"SystemTimeToTzSpecificLocalTime", [] {
                       SYSTEMTIME st;
                       for (const SYSTEMTIME& utc : recent_fields)
                         Keep(::SystemTimeToTzSpecificLocalTime(&zone, &utc, &st) + st.wHour);
                     }}}});
  lines.push_back({"zone",
                   "zone time -> UTC, 2000-2030",
                   kCount,
                   1.0,
                   {"CTimeZone::TzSpecificLocalTimeTo...",
                    [] {
                      SYSTEMTIME st;
                      for (const SYSTEMTIME& local : locals)
                        Keep(CTimeZone::TzSpecificLocalTimeToSystemTime(&zone, &local, &st) + st.wHour);
                    }},
                   {{"TzSpecificLocalTimeToSystemTime", [] {
                       SYSTEMTIME st;
                       for (const SYSTEMTIME& local : locals)
                         Keep(::TzSpecificLocalTimeToSystemTime(&zone, &local, &st) + st.wHour);
                     }}}});
}

// ---- directory walk

constexpr int kTopDirectories = 20, kSubdirectories = 10, kFilesPerDirectory = 20;

long MakeTree(const std::wstring& root) {
  long files = 0;
  auto fill = [&files](const std::wstring& dir) {
    for (int f = 0; f < kFilesPerDirectory; ++f) {
      const std::wstring name = dir + L"\\file" + std::to_wstring(f) + L".txt";
      HANDLE h =
          CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) Fail("cannot make the tree");
      CloseHandle(h);
      ++files;
    }
  };
  for (int t = 0; t < kTopDirectories; ++t) {
    const std::wstring top = root + L"\\dir" + std::to_wstring(t);
    CreateDirectoryW(top.c_str(), nullptr);
    fill(top);
    for (int s = 0; s < kSubdirectories; ++s) {
      const std::wstring sub = top + L"\\sub" + std::to_wstring(s);
      CreateDirectoryW(sub.c_str(), nullptr);
      fill(sub);
    }
  }
  return files;
}

// Every file's full path, as a walker hands it on.
long FindFirstFileWalk(std::wstring& path) {
  long files = 0;
  const std::size_t length = path.size();
  path += L"\\*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  path.resize(length);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    path += L'\\';
    path += name;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      files += FindFirstFileWalk(path);
    } else {
      Keep(path.size());
      ++files;
    }
    path.resize(length);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return files;
}

void AddWalkLine(std::vector<Line>& lines, const std::wstring& root) {
  static std::wstring walk_root;
  static long expected = 0;
  walk_root = root;
  expected = MakeTree(root);
  struct Counter : zorvplatform::CFileSearch::IFsCallback {
    long files = 0;
    bool OnFile(const WCHAR* path) override {
      Keep(path[0]);
      ++files;
      return false;
    }
    bool OnDirectory(const WCHAR*) override { return false; }
  };
  auto library = [] {
    Counter counter;
    zorvplatform::CFileSearch().FindFile(walk_root.c_str(), L"*.*", &counter, true);
    if (counter.files != expected) Fail("CFileSearch found " + std::to_string(counter.files) + " files");
  };
  auto system = [] {
    std::wstring path = walk_root;
    const long files = FindFirstFileWalk(path);
    if (files != expected) Fail("FindFirstFileExW found " + std::to_string(files) + " files");
  };
  lines.push_back({"walk",
                   "walk, " + std::to_string(expected) + " files",
                   static_cast<std::size_t>(expected),
                   1.0,
                   {"CFileSearch::FindFile", library},
                   {{"recursive FindFirstFileExW", system}}});
}

// ---- INI

struct IniFixture {
  std::wstring path;
  std::vector<std::wstring> sections, keys;  // key i of every section
  std::size_t count = 0;                     // keys in all
};

IniFixture& Ini() {
  static IniFixture fixture;
  return fixture;
}

// About 1 MiB of UTF-16 (with its byte-order mark): 100 sections of 200 keys.
void MakeIniFile(const std::wstring& folder) {
  IniFixture& ini = Ini();
  ini.path = folder + L"\\bench.ini";
  for (int s = 0; s < 100; ++s) ini.sections.push_back(L"Section" + std::to_wstring(s));
  for (int k = 0; k < 200; ++k) ini.keys.push_back(L"key" + std::to_wstring(k));
  std::wstring text = L"\xFEFF";
  for (const std::wstring& s : ini.sections) {
    text += L"[" + s + L"]\r\n";
    for (const std::wstring& k : ini.keys) text += k + L"=value of " + s + L" " + k + L"\r\n";
  }
  ini.count = ini.sections.size() * ini.keys.size();
  HANDLE h =
      CreateFileW(ini.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (h == INVALID_HANDLE_VALUE ||
      !WriteFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr))
    Fail("cannot write the INI file");
  CloseHandle(h);
}

void AddIniLine(std::vector<Line>& lines, const std::wstring& folder) {
  MakeIniFile(folder);
  const IniFixture& ini = Ini();
  {
    CIniFile model;
    if (!model.Load(ini.path.c_str())) Fail("CIniFile::Load failed");
    for (const std::wstring& s : ini.sections) {
      for (const std::wstring& k : ini.keys) {
        CString mine;
        wchar_t theirs[256];
        GetPrivateProfileStringW(s.c_str(), k.c_str(), L"", theirs, 256, ini.path.c_str());
        if (!model.ReadValue(s.c_str(), k.c_str(), mine) || std::wcscmp(mine.GetString(), theirs) != 0)
          Fail("CIniFile and GetPrivateProfileStringW read different values");
      }
    }
  }
  auto library = [] {
    const IniFixture& f = Ini();
    CIniFile model;
    model.Load(f.path.c_str());
    CString value;
    for (const std::wstring& s : f.sections)
      for (const std::wstring& k : f.keys)
        Keep(model.ReadValue(s.c_str(), k.c_str(), value) + value.GetLength());
  };
  auto system = [] {
    const IniFixture& f = Ini();
    wchar_t value[256];
    for (const std::wstring& s : f.sections)
      for (const std::wstring& k : f.keys)
        Keep(GetPrivateProfileStringW(s.c_str(), k.c_str(), L"", value, 256, f.path.c_str()));
  };
  lines.push_back({"ini",
                   "INI 1 MiB, every key read",
                   ini.count,
                   1.0,
                   {"CIniFile::Load + ReadValue", library},
                   {{"GetPrivateProfileStringW", system}}});
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repetitions" && i + 1 < argc) {
      options.repetitions = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--filter" && i + 1 < argc) {
      options.filter = argv[++i];
    } else if (arg == "--tsv" && i + 1 < argc) {
      options.tsv = argv[++i];
    } else {
      std::fprintf(stderr, "usage: windows_bench [--repetitions N] [--filter TEXT] [--tsv FILE]\n");
      return 2;
    }
  }
  std::printf("windows_bench: %d-bit build, %d repetitions\n", static_cast<int>(sizeof(void*) * 8),
              options.repetitions);
  const std::wstring folder = TempFolder(L"windows_bench_");
  const std::vector<TextInput> texts = TextInputs();  // the lines point into them
  std::vector<Line> lines;
  AddTextLines(lines, texts);
  AddTimeLines(lines);
  const std::wstring tree = folder + L"\\tree";
  CreateDirectoryW(tree.c_str(), nullptr);
  AddWalkLine(lines, tree);
  AddIniLine(lines, folder);
  const int rc = RunLines(lines, options);
  RemoveTree(folder);
  return rc;
}
