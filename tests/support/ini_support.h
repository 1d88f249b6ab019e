// Helpers shared by the INI tests.
#pragma once

#include <string>

#include "libplatform/ini.h"
#include "tests/support/test_support.h"

namespace initest {

// The whole model on one line: "[S]{=}{k=v}[T]...", empty-named keys included.
inline std::string Dump(const CIniFile& ini) {
  std::string out;
  ini.Iterate([&](const CString& s) { out += "[" + testsupport::U8(s) + "]"; },
              [&](const CString& k, const CString& v) {
                out += "{" + testsupport::U8(k) + "=" + testsupport::U8(v) + "}";
              });
  return out;
}

// UTF-16LE bytes of `text`, without a byte-order mark.
inline std::string Utf16Le(zorvplatform::WStringView text) {
  std::string out;
  for (WCHAR c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

}  // namespace initest
