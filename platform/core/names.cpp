// Lossless UTF-8 to UTF-16 for names that come from the system (the other
// way, NameToUtf8, is the ground floor's: platform/base/native_name.cpp).
#include "libplatform/framework.h"
#include "platform/base/utf8_sequence.h"

namespace zorvplatform {

CString NameFromUtf8(std::string_view bytes) {
  zorvplatform::WString out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    std::size_t n = utf8::DecodeSequence(bytes, i, cp);
    if (n == 0) {
      out += static_cast<WCHAR>(0xDC00 + static_cast<unsigned char>(bytes[i]));
      ++i;
      continue;
    }
    WCHAR units[2];
    out.append(units, utf8::EncodeUtf16(cp, units));
    i += n;
  }
  return CString(zorvplatform::WStringView(out));
}

}  // namespace zorvplatform
