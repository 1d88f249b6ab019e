// Linux: the clock, what the system zone depends on (TZ, TZDIR, the zone
// file's identity), and the regional time settings of the user's LC_TIME
// locale.
#include "platform/os/os_time.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zorvplatform::os {

// Wall time as 100 ns ticks, the same unit TicksOf uses: seconds are shifted by a fixed epoch
// offset and scaled by 10'000'000, and tv_nsec / 100 adds the fraction; a result before that epoch
// clamps to 0.
std::uint64_t NowTicks() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const std::int64_t ticks =
      (static_cast<std::int64_t>(ts.tv_sec) + 11'644'473'600) * 10'000'000 + ts.tv_nsec / 100;
  return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

void ZoneVariables(ZoneVariablesCache& cache, const char*& tz, const char*& tzdir) {
  // Reuses the last scan while environ looks unchanged: the same array, the terminator at the same
  // count, the same last entry, and the same TZ and TZDIR entries at their recorded indexes. A
  // change that moves the array, its length, its last entry or either of those entries forces a
  // rescan.
  char** const env = environ;
  if (env != nullptr && env == cache.array && env[cache.count] == nullptr &&
      (cache.count == 0 || env[cache.count - 1] == cache.last) &&
      (cache.tzEntry == nullptr || env[cache.tzIndex] == cache.tzEntry) &&
      (cache.tzdirEntry == nullptr || env[cache.tzdirIndex] == cache.tzdirEntry)) {
    // The values start after "TZ=" (3 characters) and "TZDIR=" (6 characters); an unset variable
    // yields nullptr.
    tz = cache.tzEntry != nullptr ? cache.tzEntry + 3 : nullptr;
    tzdir = cache.tzdirEntry != nullptr ? cache.tzdirEntry + 6 : nullptr;
    return;
  }
  cache = ZoneVariablesCache{};
  cache.array = env;
  for (std::size_t i = 0; env != nullptr && env[i] != nullptr; ++i) {
    const char* e = env[i];
    // count and last are updated for every entry so that the check above can later notice entries
    // added at the end or a replaced last entry; only the first TZ= and the first TZDIR= are kept.
    cache.count = i + 1;
    cache.last = e;
    if (e[0] != 'T' || e[1] != 'Z') continue;
    if (e[2] == '=') {
      if (cache.tzEntry == nullptr) {
        cache.tzEntry = e;
        cache.tzIndex = i;
      }
    } else if (std::strncmp(e + 2, "DIR=", 4) == 0 && cache.tzdirEntry == nullptr) {
      cache.tzdirEntry = e;
      cache.tzdirIndex = i;
    }
  }
  tz = cache.tzEntry != nullptr ? cache.tzEntry + 3 : nullptr;
  tzdir = cache.tzdirEntry != nullptr ? cache.tzdirEntry + 6 : nullptr;
}

std::int64_t WallClockSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

// A missing or unreadable path returns exists false with the other fields default-constructed;
// times are kept in nanoseconds, so a change within one second still shows.
FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.regular = S_ISREG(st.st_mode);
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  id.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return id;
}

bool EnvironmentValue(const char* name, std::string& value) {
  const char* text = std::getenv(name);
  if (text == nullptr) return false;
  value = text;
  return true;
}

namespace {

// One strftime conversion: its flags and its letter.
struct Conversion {
  bool noPad = false;    // "-" or "_"
  bool zeroPad = false;  // "0"
  char letter = 0;
};

// Splits a strftime format into conversions and literal text, calling
// `literal(char)` and `conversion(Conversion)` in order. %D, %F, %T, %R and
// %r are expanded first.
template <typename Literal, typename Convert>
void WalkFormat(const std::string& format, const std::string& format12, Literal literal, Convert convert,
                int depth = 0) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      literal(format[i]);
      continue;
    }
    Conversion c;
    std::size_t j = i + 1;
    // Flag characters are consumed up to the conversion letter; ^, #, E and O are passed over
    // without effect.
    for (; j < format.size(); ++j) {
      const char f = format[j];
      if (f == '-' || f == '_') {
        c.noPad = true;
      } else if (f == '0') {
        c.zeroPad = true;
      } else if (f != '^' && f != '#' && f != 'E' && f != 'O') {
        break;
      }
    }
    // A '%' with no letter after its flags ends the walk, and nothing more of the format is
    // reported.
    if (j >= format.size()) return;
    c.letter = format[j];
    i = j;
    const char* expansion = nullptr;
    switch (c.letter) {
      case 'D':
        expansion = "%m/%d/%y";
        break;
      case 'F':
        expansion = "%Y-%m-%d";
        break;
      case 'T':
        expansion = "%H:%M:%S";
        break;
      case 'R':
        expansion = "%H:%M";
        break;
      case 'r':
        // %r uses the locale's 12-hour format when one is given, and the %I:%M:%S %p form
        // otherwise.
        expansion = format12.empty() ? "%I:%M:%S %p" : nullptr;
        break;
      case '%':
        literal('%');
        continue;
      case 'n':
      case 't':
        literal(' ');
        continue;
      default:
        break;
    }
    // Expansions recurse at most twice: a %r at the top walks format12 with an empty format12, so
    // a %r inside it takes the default form; at depth 2 a composite letter is passed to convert
    // unexpanded.
    if (c.letter == 'r' && expansion == nullptr && depth == 0) {
      WalkFormat(format12, std::string(), literal, convert, depth + 1);
    } else if (expansion != nullptr && depth < 2) {
      WalkFormat(expansion, format12, literal, convert, depth + 1);
    } else {
      convert(c);
    }
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first UTF-8 character of a text.
std::string FirstCharacter(const std::string& text) {
  // Continuation bytes have 10 in their top two bits; for "- " the result is "-". An empty text
  // gives an empty result, because substr clips the length.
  std::size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

}  // namespace

std::map<std::string, std::string> IntlValuesFromFormats(const std::string& dateFormat,
                                                         const std::string& timeFormat,
                                                         const std::string& timeFormat12,
                                                         const std::string& am, const std::string& pm) {
  // For "%d.%m.%Y" the date walk yields iDate "1", sShortDate "dd.MM.yyyy" and sDate ".", since
  // only literals seen while exactly one date field has passed go into dateRun.
  std::map<std::string, std::string> values;

  // Short date pattern, date order and separator (the first character
  // between the first two date fields).
  std::string pattern, dateRun;
  char first = 0;  // 'M', 'D' or 'Y': the first date field
  int dateFields = 0;
  WalkFormat(
      dateFormat, std::string(),
      [&](char c) {
        if (!IsAsciiLetter(c)) pattern += c;  // letters would read as fields
        if (dateFields == 1) dateRun += c;
      },
      [&](const Conversion& c) {
        const char* field = nullptr;
        char kind = 0;
        switch (c.letter) {
          case 'd':
            // %d pads with a zero unless a '-' or '_' flag is present, while %e pads with a space
            // by default and becomes "dd" only with the '0' flag.
            field = c.noPad ? "d" : "dd";
            kind = 'D';
            break;
          case 'e':
            field = c.zeroPad ? "dd" : "d";
            kind = 'D';
            break;
          case 'm':
            field = c.noPad ? "M" : "MM";
            kind = 'M';
            break;
          case 'b':
          case 'h':
            field = "MMM";
            kind = 'M';
            break;
          case 'B':
            field = "MMMM";
            kind = 'M';
            break;
          case 'y':
            field = "yy";
            kind = 'Y';
            break;
          case 'Y':
            field = "yyyy";
            kind = 'Y';
            break;
          case 'a':
            field = "ddd";
            break;
          case 'A':
            field = "dddd";
            break;
          default:
            break;
        }
        if (field != nullptr) pattern += field;
        if (kind == 0) return;
        if (first == 0) first = kind;
        ++dateFields;
      });
  if (first != 0) {
    // iDate is "0" for month first, "1" for day first and "2" for year first; a format with no
    // date field sets neither iDate nor sShortDate.
    values["iDate"] = first == 'M' ? "0" : first == 'D' ? "1" : "2";
    values["sShortDate"] = pattern;
  }
  if (!dateRun.empty()) values["sDate"] = FirstCharacter(dateRun);

  // Clock, leading zero and time separator (the first character after the
  // hour).
  bool sawHour = false, sawDesignator = false, afterHour = false;
  std::string timeRun;
  WalkFormat(
      timeFormat, timeFormat12,
      [&](char c) {
        if (afterHour) timeRun += c;
      },
      [&](const Conversion& c) {
        // Any conversion ends the run after the hour, so for "%H:%M:%S" timeRun is ":" and sTime
        // is ":".
        afterHour = false;
        if (c.letter == 'p' || c.letter == 'P') sawDesignator = true;
        const bool hour24 = c.letter == 'H' || c.letter == 'k';
        const bool hour12 = c.letter == 'I' || c.letter == 'l';
        if (sawHour || (!hour24 && !hour12)) return;
        sawHour = afterHour = true;
        const bool padded = (c.letter == 'H' || c.letter == 'I') ? !c.noPad : c.zeroPad;
        values["iTime"] = hour24 ? "1" : "0";
        values["iTLZero"] = padded ? "1" : "0";
      });
  // A format with an AM/PM designator but no hour still counts as a 12-hour clock.
  if (!sawHour && sawDesignator) values["iTime"] = "0";
  if (!timeRun.empty()) values["sTime"] = FirstCharacter(timeRun);
  if (!am.empty()) values["s1159"] = am;
  if (!pm.empty()) values["s2359"] = pm;
  return values;
}

std::map<std::string, std::string> LocaleIntlValues() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    if (EnvironmentValue(variable, name) && !name.empty()) break;
    name.clear();
  }
  // No locale set, or a C or POSIX locale, yields an empty map.
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return {};
  locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return {};
  // The nl_langinfo_l strings belong to the locale, so they are copied into the std::string
  // arguments before freelocale releases it.
  auto values = IntlValuesFromFormats(nl_langinfo_l(D_FMT, locale), nl_langinfo_l(T_FMT, locale),
                                      nl_langinfo_l(T_FMT_AMPM, locale), nl_langinfo_l(AM_STR, locale),
                                      nl_langinfo_l(PM_STR, locale));
  freelocale(locale);
  return values;
}

}  // namespace zorvplatform::os
