// Windows: the regional settings are the profile's [intl] section, which the
// system keeps for the user (GetProfileStringW); the locale adds nothing.
#include "platform/os/regional_source.h"

#include <windows.h>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os {

std::map<std::string, std::string> LocaleRegionalValues() { return {}; }

std::string RegionalProfileBytes() {
  // The keys the regional formats read, as one [intl] section in UTF-8. A
  // key the profile does not hold is left out, so its default applies.
  static const WCHAR* const kKeys[] = {L"iDate", L"iTime",      L"iTLZero", L"sDate",
                                       L"sTime", L"sShortDate", L"s1159",   L"s2359"};
  static const WCHAR kMissing[] = L"\x1\x2missing\x2\x1";
  std::string text = "[intl]\r\n";
  for (const WCHAR* key : kKeys) {
    WCHAR value[256];
    GetProfileStringW(L"intl", key, kMissing, value, 256);
    if (WStringView(value) == kMissing) continue;
    text += win32::Utf8(key) + "=" + win32::Utf8(value) + "\r\n";
    if (text.size() > kMaxRegionalProfileBytes) return text.substr(0, kMaxRegionalProfileBytes);
  }
  return text;
}

}  // namespace zorvplatform::os
