// platform_differential: runs generated vectors through the library and,
// in the Windows build, through the platform calls the library stands in
// for on Linux, and compares the answers.
//
//   platform_differential library DIR   the library's answers: DIR/library.txt
//   platform_differential system DIR    the platform's answers: DIR/system.txt
//                                       (the Windows build only)
//   platform_differential compare [--exact] A B
//
// `compare` prints, per family, how many cases agree and the first few that
// differ. It exits with 1 when the files do not hold the same cases, or with
// --exact (two builds of the library) when any answer differs.
#include "tests/differential/differential.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text/natural_order.h"
#include "tests/support/pe_writer.h"
#include "tests/support/test_support.h"

namespace differential {

namespace {

using testsupport::MakeSystemTime;
using testsupport::U8;
using testsupport::W;
using zorvplatform::CTimeStamp;

// A small generator whose sequence is the same in every build.
class Random {
 public:
  // Shifts and xors a 64-bit state and returns its upper 32 bits. Only fixed-width unsigned
  // arithmetic is used, so every compiler and C runtime produce the same sequence, which both
  // sides need in order to build the same keys.
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  // Reduces a draw to 0..n-1 by remainder, so n must be nonzero. For example, Below(4) == 0 holds
  // for about one draw in four.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
  // Joins two successive draws into 64 bits, advancing the state twice.
  std::uint64_t Next64() { return (std::uint64_t{Next()} << 32) | Next(); }

 private:
  // A fixed nonzero seed: shifts and xors of a zero state would give zero forever.
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Mostly valid fields, with edges and out-of-range values mixed in.
SYSTEMTIME RandomTime(Random& r, int first_year, int last_year) {
  // Years on both sides of the bounds the callers pass (1601, 9999, 30827, 1990, 2060), so
  // out-of-range years also reach the conversions.
  static const int kEdgeYears[] = {1600, 1601, 1602, 1899,  1900,  1970, 2000,
                                   2024, 2100, 9999, 10000, 30827, 30828};
  // One draw in four takes an edge year. The rest are uniform over first_year..last_year
  // inclusive; for example, 1990..2060 draws Below(71).
  int year = r.Below(4) == 0 ? kEdgeYears[r.Below(std::size(kEdgeYears))]
                             : first_year + static_cast<int>(r.Below(last_year - first_year + 1));
  bool wild = r.Below(5) == 0;
  // Wild fields range over month 0..13, day 0..32, hour 0..24, minute and second 0..60 and
  // milliseconds 0..1000, so zero and one-past-the-end values occur. Tame fields stay in range,
  // with day 1..28+k for k in 0..3, which can still give dates such as February 30.
  return MakeSystemTime(year, wild ? r.Below(14) : 1 + r.Below(12),
                        wild ? r.Below(33) : 1 + r.Below(28 + r.Below(4)), wild ? r.Below(25) : r.Below(24),
                        wild ? r.Below(61) : r.Below(60), wild ? r.Below(61) : r.Below(60),
                        wild ? r.Below(1001) : r.Below(1000));
}

TIME_ZONE_INFORMATION Zone(LONG bias, LONG daylight_bias, SYSTEMTIME standard, SYSTEMTIME daylight) {
  // Starts from a zeroed record, so StandardBias and both zone names stay zero and only the fields
  // set here differ between zones. Biases are in minutes, as in the platform record.
  TIME_ZONE_INFORMATION z{};
  z.Bias = bias;
  z.StandardDate = standard;
  z.DaylightDate = daylight;
  z.DaylightBias = daylight_bias;
  return z;
}

// A rule date: month, weekday, week of the month (5: the last), hour.
SYSTEMTIME Rule(int month, int weekday, int week, int hour, int year = 0) {
  // With year 0 the record is a yearly rule: the week number goes in wDay and the weekday in
  // wDayOfWeek. For example, Rule(3, 0, 5, 2) is the last Sunday of March at 02:00.
  SYSTEMTIME st = MakeSystemTime(year, month, week, hour);
  st.wDayOfWeek = static_cast<WORD>(weekday);
  return st;
}

std::vector<std::pair<std::string, TIME_ZONE_INFORMATION>> Zones() {
  // Covers whole- and half-hour offsets, changes in either half of the year, a zone with zeroed
  // dates (month 0, no change), a 30-minute daylight bias, changes at 23:00 on a Saturday, and a
  // record with absolute 2024 dates instead of yearly rules.
  return {
      {"central-europe", Zone(-60, -60, Rule(10, 0, 5, 3), Rule(3, 0, 5, 2))},
      {"us-eastern", Zone(300, -60, Rule(11, 0, 1, 2), Rule(3, 0, 2, 2))},
      {"sydney", Zone(-600, -60, Rule(4, 0, 1, 3), Rule(10, 0, 1, 2))},
      {"india", Zone(-330, 0, SYSTEMTIME{}, SYSTEMTIME{})},
      {"half-hour-dst", Zone(-570, -30, Rule(4, 0, 1, 3), Rule(10, 0, 1, 2))},
      {"late-change", Zone(180, -60, Rule(2, 6, 3, 23), Rule(11, 6, 1, 23))},
      {"dated-2024", Zone(-60, -60, MakeSystemTime(2024, 10, 27, 3), MakeSystemTime(2024, 3, 31, 2))},
  };
}

// ASCII digits with and without leading zeros, letters in both cases, punctuation, space and
// multi-byte UTF-8 sequences, so random names test digit runs, case and non-ASCII ordering
// together.
const char* const kNaturalTokens[] = {
    "0", "1",        "2",  "9", "00",       "01", "10",       "007",      "123",      "99",       "a",
    "A", "b",        "B",  "e", "E",        "z",  "Z",        "\xC3\xA9", "\xC3\x89", "\xC3\xA8", "f",
    "F", "\xC3\x9F", "ss", "S", "\xC3\xA6", "ae", "\xC3\x86", "\xCF\x89", "\xCE\xA9", "\xD0\xB6", "\xD0\x96",
    " ", "-",        "_",  ".", "~",        "!",  "(",        "+",        "'",        "\xC2\xA0",
};

// Concatenates one to four tokens and widens the UTF-8 result, so a name may mix digit runs and
// letters; for example, "007" followed by "a" gives "007a".
CString RandomName(Random& r) {
  std::string name;
  for (std::uint32_t n = 1 + r.Below(4); n > 0; --n)
    name += kNaturalTokens[r.Below(std::size(kNaturalTokens))];
  return W(name);
}

VersionCase Version(const std::string& name, testsupport::VersionFixture f) {
  // Wraps the fixture's encoded version tree as the one resource of a generated PE image. The
  // bytes stay in memory until WriteVersionFiles puts them in the folder.
  return {name, testsupport::WritePe(
                    {{16, 1, 0x0409, testsupport::EncodeVersionNode(testsupport::VersionTree(f))}})};
}

std::vector<VersionCase> Versions() {
  // The fixture is changed in place between cases, so each case keeps what the previous one set.
  // Two-tables, no-translation and empty-value keep product 4.2.1 and file 65535.2.117.65535.
  std::vector<VersionCase> cases;
  testsupport::VersionFixture f;
  f.file[0] = 4, f.file[1] = 2, f.file[2] = 117, f.file[3] = 9;
  f.product[0] = 4, f.product[1] = 2, f.product[2] = 1;
  f.tables = {{_T("040904b0"),
               {{_T("FileDescription"), _T("Differential \u00E9")},
                {_T("CompanyName"), _T("Makers")},
                {_T("ProductName"), _T("Family")}}}};
  f.translation = std::make_pair(std::uint16_t{0x0409}, std::uint16_t{0x04B0});
  cases.push_back(Version("plain.exe", f));
  // The largest 16-bit value goes in the first and last file numbers.
  f.file[0] = 65535, f.file[3] = 65535;
  f.tables = {{_T("040704b0"), {{_T("FileDescription"), _T("Deutsch")}}},
              {_T("040904b0"), {{_T("FileDescription"), _T("English")}}}};
  f.translation = std::make_pair(std::uint16_t{0x0407}, std::uint16_t{0x04B0});
  cases.push_back(Version("two-tables.exe", f));
  // Without a translation entry, a reader must pick a table by itself. The two tables from
  // two-tables.exe are still there.
  f.translation.reset();
  cases.push_back(Version("no-translation.exe", f));
  f.tables = {{_T("040904e4"), {{_T("FileDescription"), _T("")}, {_T("ProductName"), _T("\U0001F600")}}}};
  f.translation = std::make_pair(std::uint16_t{0x0409}, std::uint16_t{0x04E4});
  cases.push_back(Version("empty-value.exe", f));
  return cases;
}

// The family comes before the first tab. Compare groups by that prefix and Load splits the answer
// off at the last tab, so neither a family nor an answer may contain a tab.
std::string Key(const char* family, const std::string& input) { return std::string(family) + "\t" + input; }

}  // namespace

// Sixteen upper-case hex digits, zero-padded; for example, Hex(0x1F) gives 000000000000001F. The
// 24 bytes hold the 16 digits and the terminator.
std::string Hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, v);
  return text;
}

namespace {

// Only the sign of a comparison is kept, so results of -1 and -5 agree.
std::string Sign(int v) { return v < 0 ? "<" : v > 0 ? ">" : "="; }

}  // namespace

std::string Text(const SYSTEMTIME& st) {
  char text[64];
  // The day of the week is printed too, so conversions must agree on it. Widths are minimums: a
  // wild year such as 30828 prints five digits, and keys stay distinct.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u d%u", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return text;
}

std::string Text(double value) {
  // The bits, so that every C runtime writes the same text.
  std::uint64_t bits;
  // memcpy copies the representation without breaking aliasing rules. Because the bits are
  // compared, 0.0 and -0.0 give different text.
  std::memcpy(&bits, &value, sizeof bits);
  return Hex(bits);
}

Vectors Generate() {
  // Every vector comes from one Random in a fixed order of loops, so the library and system runs,
  // which each call Generate, hold the same inputs and keys. Changing a count or the loop order
  // shifts every later draw.
  Vectors v;
  Random r;
  for (int i = 0; i < 4000; ++i) v.natural.emplace_back(RandomName(r), RandomName(r));
  for (int i = 0; i < 2000; ++i) v.to_ticks.push_back(RandomTime(r, 1601, 30827));
  // Both ends of the 1601..30827 range, which the random draws reach only by chance.
  v.to_ticks.push_back(MakeSystemTime(1601, 1, 1));
  v.to_ticks.push_back(MakeSystemTime(30827, 12, 31, 23, 59, 59, 999));
  // Tick counts are reduced below a fixed bound by remainder.
  for (int i = 0; i < 2000; ++i) v.from_ticks.push_back(r.Next64() % 0x7FFF35F4F06C58F1ULL);
  for (int i = 0; i < 1500; ++i) v.to_ole.push_back(RandomTime(r, 1601, 9999));
  for (int i = 0; i < 1500; ++i) {
    // Whole days run from -109205 up to 2958465. One value in three is a whole day; the others add
    // a fraction in [0, 1).
    double day = -109205.0 + static_cast<double>(r.Below(2958466 + 109205));
    double fraction = r.Below(3) == 0 ? 0.0 : static_cast<double>(r.Next()) / 4294967296.0;
    // A negative day subtracts the fraction, so day -3 with fraction 0.25 gives -3.25, and the
    // value keeps the sign of its day.
    v.from_ole.push_back(day < 0 ? day - fraction : day + fraction);
  }
  for (const auto& [name, info] : Zones()) {
    // 300 random times per zone in 1990..2060, each converted in a direction chosen by one draw.
    for (int i = 0; i < 300; ++i) {
      SYSTEMTIME t = RandomTime(r, 1990, 2060);
      v.zones.push_back({name, info, t, r.Below(2) == 0});
    }
    // Every quarter hour of the days around each change in 2024 and 2031.
    for (int year : {2024, 2031}) {
      for (const SYSTEMTIME& rule : {info.StandardDate, info.DaylightDate}) {
        // A month of zero marks a zeroed date, as in the india record, which has no days to probe.
        if (rule.wMonth == 0) continue;
        for (int day = 1; day <= 31; ++day) {
          SYSTEMTIME probe = MakeSystemTime(year, rule.wMonth, day, 12);
          CTimeStamp valid(probe);
          // A noon probe the library rejects (file time zero), such as April 31, is skipped. With
          // year 2024 or 2031, a zero can only mean rejection.
          if (valid.GetFileTime().dwHighDateTime == 0 && valid.GetFileTime().dwLowDateTime == 0) continue;
          if (r.Below(4) != 0) continue;  // a sample of the month's days
          // 96 quarter hours per sampled day, each converted in both directions, so the hours
          // around each change are covered in 15-minute steps.
          for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
            SYSTEMTIME t = MakeSystemTime(year, rule.wMonth, day, minutes / 60, minutes % 60);
            v.zones.push_back({name, info, t, true});
            v.zones.push_back({name, info, t, false});
          }
        }
      }
    }
  }
  // Units 1 through 0xFFFF without 0xD800..0xDFFF, which makes 65535 - 2048 = 63487 units.
  for (std::uint32_t u = 1; u <= 0xFFFF; ++u)
    if (u < 0xD800 || u > 0xDFFF) v.units.push_back(static_cast<WCHAR>(u));
  v.versions = Versions();
  return v;
}

namespace {

// The library's answers, with its own natural order (which the Windows
// build's _NaturalCompare leaves to the system); the keys are the platform
// side's too.
Answers LibraryAnswers(const Vectors& v, const std::string& dir) {
  Answers a;
  // A pair drawn twice maps to the same key, so the last answer wins, alike on both sides.
  for (const auto& [x, y] : v.natural)
    a[Key("natural", U8(x) + " | " + U8(y))] = Sign(zorvplatform::natural::Compare(x, y));
  for (const SYSTEMTIME& st : v.to_ticks) {
    FILETIME ft = CTimeStamp(st).GetFileTime();
    std::uint64_t ticks = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
    // Zero ticks stand for rejection, except for exactly 1601-01-01 00:00:00.000. That is the one
    // valid time whose count is zero, and it is written as 0000000000000000 like any other count.
    bool epoch = st.wYear == 1601 && st.wMonth == 1 && st.wDay == 1 && st.wHour == 0 && st.wMinute == 0 &&
                 st.wSecond == 0 && st.wMilliseconds == 0;
    a[Key("time-to-ticks", Text(st))] = ticks == 0 && !epoch ? "invalid" : Hex(ticks);
  }
  for (std::uint64_t ticks : v.from_ticks) {
    // FILETIME takes the low half first, then the high half.
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    a[Key("ticks-to-time", Hex(ticks))] = Text(CTimeStamp(ft).GetSystemTime());
  }
  for (const SYSTEMTIME& st : v.to_ole) {
    CTimeStamp stamp(st);
    FILETIME ft = stamp.GetFileTime();
    // A zero file time from the library is written as invalid, the same text the platform side
    // writes on failure.
    a[Key("time-to-ole", Text(st))] =
        ft.dwHighDateTime == 0 && ft.dwLowDateTime == 0 ? "invalid" : Text(stamp.GetVariantTime());
  }
  for (double ole : v.from_ole) {
    // To the second, as the platform's conversion gives it.
    CTimeStamp stamp(ole);
    FILETIME ft = stamp.GetFileTime();
    std::uint64_t ticks = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
    // Adding half a second of 100 ns ticks and then truncating rounds to the nearest second:
    // 12,345,678 ticks become 17,345,678, then 1 whole second, then 10,000,000.
    ticks = (ticks + 5000000) / 10000000 * 10000000;
    FILETIME rounded{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    a[Key("ole-to-time", Text(ole))] = ticks == 0 ? "invalid" : Text(CTimeStamp(rounded).GetSystemTime());
  }
  for (const ZoneCase& z : v.zones) {
    TIME_ZONE_INFORMATION info = z.info;
    SYSTEMTIME out{};
    // Both conversions take the zone record and one time. A zero return is written as fail, as on
    // the platform side.
    int ok = z.to_local ? CTimeZone::SystemTimeToTzSpecificLocalTime(&info, &z.time, &out)
                        : CTimeZone::TzSpecificLocalTimeToSystemTime(&info, &z.time, &out);
    a[Key(z.to_local ? "zone-to-local" : "zone-to-utc", z.zone + " " + Text(z.time))] =
        ok ? Text(out) : "fail";
  }
  for (WCHAR u : v.units) {
    // The unit is put before a 7 and after a 1. Parse-space shows whether the parser skips it as
    // leading white space, and parse-digit whether it reads it as a digit: a space gives 7 and 1,
    // while '5' gives 57 and 15.
    const WCHAR space[] = {u, '7', 0};
    const WCHAR digit[] = {'1', u, 0};
    a[Key("parse-space", Hex(u))] = std::to_string(_ttoll(space));
    a[Key("parse-digit", Hex(u))] = std::to_string(_ttoll(digit));
  }
  for (const VersionCase& c : v.versions) {
    // Reads the file WriteVersionFiles put in dir, so both sides parse identical bytes.
    CVersionInfo info(W(dir + "/" + c.name));
    char numbers[64];
    // Seven numbers, four from the file version and three from the product version, in the same
    // layout the platform side prints.
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u %u.%u.%u", info.GetMajorVersion(),
                  info.GetMinorVersion(), info.GetBuildNumber(), info.GetPatchNumber(),
                  info.GetProductMajorVersion(), info.GetProductMinorVersion(), info.GetProductBuildNumber());
    a[Key("version", c.name + " numbers")] = numbers;
    a[Key("version", c.name + " FileDescription")] = U8(CString(info.GetDescription()));
    a[Key("version", c.name + " CompanyName")] = U8(CString(info.GetCompany()));
    a[Key("version", c.name + " ProductName")] = U8(CString(info.GetProductName()));
  }
  return a;
}

bool WriteVersionFiles(const Vectors& v, const std::string& dir) {
  // Writes each generated image under its case name and returns false at the first stream failure.
  // main calls it before computing either kind of answers, since both read the files back from
  // dir.
  for (const VersionCase& c : v.versions) {
    std::ofstream out(dir + "/" + c.name, std::ios::binary | std::ios::trunc);
    out << c.bytes;
    if (!out) return false;
  }
  return true;
}

bool Save(const Answers& answers, const std::string& path) {
  // Binary mode keeps each newline as a single byte on Windows. The map writes keys in sorted
  // order, so the same answers give the same file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& [key, answer] : answers) out << key << '\t' << answer << '\n';
  return static_cast<bool>(out);
}

bool Load(const std::string& path, Answers& answers) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    // A trailing carriage return is dropped, so a file whose line ends became CRLF still loads.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t last = line.rfind('\t');
    // A line needs at least two tabs: family, then input, then answer. The first bad line rejects
    // the whole file. For example, natural<TAB>a | b<TAB>< gives key natural<TAB>a | b and answer
    // <.
    if (last == std::string::npos || line.find('\t') == last) return false;
    // A later duplicate of a key overwrites the earlier one; answers is not cleared first.
    answers[line.substr(0, last)] = line.substr(last + 1);
  }
  return true;
}

int Compare(const std::string& a_path, const std::string& b_path, bool exact) {
  Answers a, b;
  if (!Load(a_path, a) || !Load(b_path, b)) {
    std::fprintf(stderr, "platform_differential: cannot read %s or %s\n", a_path.c_str(), b_path.c_str());
    return 1;
  }
  // Equal sizes, together with every key of a being found in b, mean both files hold the same set
  // of keys.
  if (a.size() != b.size()) {
    std::fprintf(stderr, "platform_differential: the files hold %zu and %zu cases\n", a.size(), b.size());
    return 1;
  }
  struct Tally {
    std::size_t cases = 0, agree = 0;
    std::vector<std::string> shown;
  };
  std::map<std::string, Tally> families;
  for (const auto& [key, answer] : a) {
    auto other = b.find(key);
    // A key found only in a stops the comparison at once, without the per-family summary.
    if (other == b.end()) {
      std::fprintf(stderr, "platform_differential: only in %s: %s\n", a_path.c_str(), key.c_str());
      return 1;
    }
    Tally& t = families[key.substr(0, key.find('\t'))];
    ++t.cases;
    if (answer == other->second) {
      ++t.agree;
    } else if (t.shown.size() < 6) {
      t.shown.push_back(key.substr(key.find('\t') + 1) + ": " + answer + " / " + other->second);
    }
  }
  std::size_t differ = 0;
  for (const auto& [family, t] : families) {
    // Each family listed has at least one case, so the percentage never divides by zero.
    std::printf("%-14s %6zu of %6zu agree (%.2f%%)\n", family.c_str(), t.agree, t.cases,
                100.0 * static_cast<double>(t.agree) / static_cast<double>(t.cases));
    for (const std::string& line : t.shown) std::printf("    differs: %s\n", line.c_str());
    differ += t.cases - t.agree;
  }
  // Differing answers fail only with --exact. Without it the report is informational and the exit
  // code is 0.
  return exact && differ != 0 ? 1 : 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: platform_differential library DIR\n"
               "       platform_differential system DIR\n"
               "       platform_differential compare [--exact] A B\n");
  return 2;
}

}  // namespace

}  // namespace differential

int main(int argc, char** argv) {
  using namespace differential;
  if (argc < 3) return Usage();
  std::string command = argv[1];
  if (command == "compare") {
    // --exact counts only as the first argument of a five-argument call, and then A and B move one
    // place to the right.
    bool exact = argc == 5 && std::strcmp(argv[2], "--exact") == 0;
    if (argc != (exact ? 5 : 4)) return Usage();
    return Compare(argv[exact ? 3 : 2], argv[exact ? 4 : 3], exact);
  }
  if (argc != 3 || (command != "library" && command != "system")) return Usage();
  std::string dir = argv[2];
  Vectors vectors = Generate();
  // Version files are written in both modes before any answers, because both kinds of answers read
  // them from dir.
  if (!WriteVersionFiles(vectors, dir)) {
    std::fprintf(stderr, "platform_differential: cannot write into %s\n", dir.c_str());
    return 1;
  }
  Answers answers;
  if (command == "library") {
    answers = LibraryAnswers(vectors, dir);
  } else {
    std::string why;
    // The Linux build's SystemAnswers always fails with a reason, and main then exits with 2, as
    // for usage errors.
    if (!SystemAnswers(vectors, dir, answers, why)) {
      std::fprintf(stderr, "platform_differential: %s\n", why.c_str());
      return 2;
    }
  }
  // The output is named after the command: library.txt or system.txt.
  std::string path = dir + "/" + command + ".txt";
  if (!Save(answers, path)) {
    std::fprintf(stderr, "platform_differential: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%zu answers in %s\n", answers.size(), path.c_str());
  return 0;
}
