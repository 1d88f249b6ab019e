// A CIniFile's whole content as bytes, for the INI fuzz targets to compare
// models exactly (names with their spelling, values, section boundaries).
#pragma once

#include <string>

#include "libplatform/ini.h"

namespace testsupport {

inline std::string IniDump(const CIniFile& ini) {
  std::string out;
  auto add = [&](const CString& s) {
    for (WCHAR c : s.View()) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    out += '\x01';
  };
  ini.Iterate(
      [&](const CString& s) {
        out += "[S]";
        add(s);
      },
      [&](const CString& k, const CString& v) {
        add(k);
        add(v);
      });
  return out;
}

}  // namespace testsupport
