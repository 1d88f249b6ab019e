// Linux: the regional time settings of the user's LC_TIME locale, and the
// profile file that PLATFORM_INTL_PROFILE names.
#include "platform/os/regional_source.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/os/environment.h"
#include "platform/os/linux/locale_formats.h"
#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os {
namespace linux_backend {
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
    // Between '%' and the letter, '-' and '_' turn padding off, '0' asks for zeros, and ^, #, E
    // and O are passed over.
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
    // A format that ends in a lone '%' or in flags stops the walk there.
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
        expansion = format12.empty() ? "%I:%M:%S %p" : nullptr;
        break;
      case '%':
        literal('%');
        continue;
      // %n and %t stand for whitespace and are reported as one space literal, just as %% becomes a
      // literal '%'.
      case 'n':
      case 't':
        literal(' ');
        continue;
      default:
        break;
    }
    // With format12 "%I:%M %p", a %r in timeFormat walks that text at depth 1, so I, M and p are
    // reported; with an empty format12 the %I:%M:%S %p form is walked instead.
    if (c.letter == 'r' && expansion == nullptr && depth == 0) {
      WalkFormat(format12, std::string(), literal, convert, depth + 1);
    } else if (expansion != nullptr && depth < 2) {
      WalkFormat(expansion, format12, literal, convert, depth + 1);
    } else {
      convert(c);
    }
  }
}

// ASCII only: the bytes of non-ASCII letters stay in the pattern as literals.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first UTF-8 character of a text.
std::string FirstCharacter(const std::string& text) {
  // Starts at 1, so the first byte is kept, then takes the 10xxxxxx bytes that follow it.
  std::size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

}  // namespace

// For "%m/%d/%y" and "%I:%M:%S %p": iDate "0", sShortDate "MM/dd/yy", sDate "/", iTime "0",
// iTLZero "1", sTime ":", plus s1159 and s2359 when am and pm are non-empty.
std::map<std::string, std::string> IntlValuesFromFormats(const std::string& dateFormat,
                                                         const std::string& timeFormat,
                                                         const std::string& timeFormat12,
                                                         const std::string& am, const std::string& pm) {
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
        // Literals are collected only between the first and second date fields; a weekday name
        // (%a, %A) adds to the pattern but is not a date field, so it neither opens nor closes
        // that run.
        if (dateFields == 1) dateRun += c;
      },
      [&](const Conversion& c) {
        const char* field = nullptr;
        char kind = 0;
        switch (c.letter) {
          case 'd':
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
        // Conversions without a kind, such as %a or %H, stop here and count toward neither
        // dateFields nor the order.
        if (kind == 0) return;
        if (first == 0) first = kind;
        ++dateFields;
      });
  if (first != 0) {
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
        // Resetting afterHour on each conversion limits timeRun to the literals directly after the
        // hour, such as ":" in "%H:%M".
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
  // With a designator but no hour conversion the clock is still marked 12-hour; with neither,
  // iTime is not set.
  if (!sawHour && sawDesignator) values["iTime"] = "0";
  if (!timeRun.empty()) values["sTime"] = FirstCharacter(timeRun);
  if (!am.empty()) values["s1159"] = am;
  if (!pm.empty()) values["s2359"] = pm;
  return values;
}

}  // namespace linux_backend

std::map<std::string, std::string> LocaleRegionalValues() {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    // The first non-empty value of LC_ALL, LC_TIME and LANG names the locale; an empty value falls
    // through to the next.
    if (auto value = EnvironmentValue(variable); value && !value->empty()) {
      name = std::move(*value);
      break;
    }
  }
  // The C and POSIX locales, including names such as "C.UTF-8", give no regional values.
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return {};
  locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return {};
  // The langinfo strings are copied into std::string parameters before freelocale invalidates
  // them.
  auto values = linux_backend::IntlValuesFromFormats(
      nl_langinfo_l(D_FMT, locale), nl_langinfo_l(T_FMT, locale), nl_langinfo_l(T_FMT_AMPM, locale),
      nl_langinfo_l(AM_STR, locale), nl_langinfo_l(PM_STR, locale));
  freelocale(locale);
  return values;
}

std::string RegionalProfileBytes() {
  const auto path = EnvironmentValue("PLATFORM_INTL_PROFILE");
  std::string bytes;
  // A missing or empty PLATFORM_INTL_PROFILE, or a failed read, yields an empty string; a read
  // that fails partway is never returned in part.
  if (!path || path->empty() ||
      linux_backend::ReadFileStart(path->c_str(), kMaxRegionalProfileBytes, true, bytes) != 0)
    bytes.clear();
  return bytes;
}

}  // namespace zorvplatform::os
