// The regional settings: the profile override, the user's locale, defaults.
#include "platform/time/regional.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <string>

#include "libplatform/time.h"
#include "platform/base/byte_order_mark.h"
#include "platform/base/ini_lines.h"
#include "platform/os/regional_source.h"

namespace zorvplatform {
namespace {

zorvplatform::WString FoldKey(zorvplatform::WStringView key) {
  zorvplatform::WString folded(key);
  for (auto& ch : folded) ch = FoldAscii(ch);
  return folded;
}

zorvplatform::WStringView Trimmed(zorvplatform::WStringView text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The file's text: UTF-16LE after a byte-order mark (whole units: an odd
// final byte is dropped), else UTF-8 (a UTF-8 mark skipped; bytes that are
// not UTF-8 kept losslessly; a UTF-16BE mark is read as UTF-8 with the rest).
zorvplatform::WString DecodeProfile(const std::string& bytes) {
  const TextBytes t =
      ReadTextBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), Utf16Guess::kNever);
  if (t.encoding == TextEncoding::kUtf16Le) {
    zorvplatform::WString text;
    for (std::size_t k = 0; k < t.size / 2; ++k) text += static_cast<WCHAR>(Utf16LeUnit(t, k));
    return text;
  }
  std::string_view view(bytes);
  if (t.encoding == TextEncoding::kUtf8) view = {reinterpret_cast<const char*>(t.text), t.size};
  return zorvplatform::WString(NameFromUtf8(view).View());
}

// Collects the values of the [intl] sections (keys folded to lower case,
// enclosing quotes taken off); the first occurrence of a key wins, as the
// profile functions read it.
class IntlCollector {
 public:
  explicit IntlCollector(std::map<zorvplatform::WString, zorvplatform::WString>& values) : values_(values) {}
  bool Header(zorvplatform::WStringView name) {
    inIntl_ = FoldKey(Trimmed(name)) == _T("intl");
    return true;
  }
  bool Value(zorvplatform::WStringView key, zorvplatform::WStringView value) {
    if (!inIntl_) return true;
    if (value.size() >= 2 && (value.front() == _T('"') || value.front() == _T('\'')) &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    values_.emplace(FoldKey(key), zorvplatform::WString(value));
    return true;
  }

 private:
  std::map<zorvplatform::WString, zorvplatform::WString>& values_;
  bool inIntl_ = false;
};

// The [intl] values of the profile override, read with the INI line grammar
// line by line, so that a line it finds malformed is skipped and the rest
// still counts.
std::map<zorvplatform::WString, zorvplatform::WString> ReadProfile() {
  std::map<zorvplatform::WString, zorvplatform::WString> values;
  const zorvplatform::WString text = DecodeProfile(os::RegionalProfileBytes());
  IntlCollector collector(values);
  lines::ParseEachLine(text.data(), text.data() + text.size(), collector);
  return values;
}

class IntlSettings {
 public:
  IntlSettings() : file_(ReadProfile()), locale_(os::LocaleRegionalValues()) {}

  // GetProfileIntW: leading white space, a sign and decimal digits; a value
  // without digits is 0; a missing key gives the default.
  int Int(const char* key, int fallback) const {
    zorvplatform::WString value;
    if (!Find(key, value)) return fallback;
    zorvplatform::WStringView v = Trimmed(value);
    bool negative = false;
    if (!v.empty() && (v.front() == _T('-') || v.front() == _T('+'))) {
      negative = v.front() == _T('-');
      v.remove_prefix(1);
    }
    long long n = 0;
    for (WCHAR ch : v) {
      if (!IsDigit(ch)) break;
      n = std::min<long long>(n * 10 + (ch - _T('0')), 1LL << 32);
    }
    if (negative) n = -n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
  }

  // GetProfileStringW into `capacity` units: the value (or the default)
  // cut to capacity - 1 units.
  template <std::size_t N>
  void String(const char* key, const WCHAR* fallback, WCHAR (&out)[N]) const {
    zorvplatform::WString value;
    if (!Find(key, value)) value = fallback;
    const std::size_t n = std::min(value.size(), N - 1);
    std::copy_n(value.data(), n, out);
    out[n] = 0;
  }

 private:
  bool Find(const char* key, zorvplatform::WString& value) const {
    const zorvplatform::WString folded = FoldKey(zorvplatform::WString(NameFromUtf8(key).View()));
    if (auto it = file_.find(folded); it != file_.end()) {
      value = it->second;
      return true;
    }
    if (auto it = locale_.find(key); it != locale_.end()) {
      value = zorvplatform::WString(NameFromUtf8(it->second).View());
      return true;
    }
    return false;
  }

  std::map<zorvplatform::WString, zorvplatform::WString> file_;
  std::map<std::string, std::string> locale_;
};

int CountFolded(const WCHAR* text, WCHAR letter) {
  int n = 0;
  for (; *text != 0; ++text) n += FoldAscii(*text) == letter;
  return n;
}

std::mutex g_cacheLock;
RegionalFormat g_cache;
bool g_loaded = false;

}  // namespace

RegionalFormat LoadRegionalFormat() {
  const IntlSettings settings;
  RegionalFormat f;
  f.dateOrder = settings.Int("iDate", 0);
  f.clock = settings.Int("iTime", 0);
  f.leadingZero = settings.Int("iTLZero", 0);
  settings.String("sDate", _T("/"), f.dateSeparator);
  settings.String("sTime", _T(":"), f.timeSeparator);
  settings.String("sShortDate", _T("M/d/yy"), f.shortDate);
  settings.String("s1159", _T("am"), f.morning);
  settings.String("s2359", _T("pm"), f.afternoon);

  f.dayDigits = CountFolded(f.shortDate, _T('d')) == 1 ? 1 : 2;
  f.monthDigits = CountFolded(f.shortDate, _T('m')) == 1 ? 1 : 2;
  f.yearDigits = CountFolded(f.shortDate, _T('y')) == 2 ? 2 : 4;

  int order[3];
  switch (f.dateOrder) {
    case 0:
      order[0] = f.monthDigits, order[1] = f.dayDigits, order[2] = f.yearDigits;
      break;
    case 1:
      order[0] = f.dayDigits, order[1] = f.monthDigits, order[2] = f.yearDigits;
      break;
    case 2:
      order[0] = f.yearDigits, order[1] = f.monthDigits, order[2] = f.dayDigits;
      break;
    default:
      return f;
  }
  const WCHAR sep = f.dateSeparator[0];
  swprintf_s(f.dateTemplate, 16, _T("%%.%dd%c%%.%dd%c%%.%dd"), order[0], sep, order[1], sep, order[2]);
  return f;
}

RegionalFormat CachedRegionalFormat() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (!g_loaded) {
    g_cache = LoadRegionalFormat();
    g_loaded = true;
  }
  return g_cache;
}

void RefreshDateTimeFormat() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  g_cache = RegionalFormat();
  g_loaded = false;
}

}  // namespace zorvplatform
