// Lossless UTF-8 <-> UTF-16 for names that cross the system boundary.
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

std::string NameToUtf8(zorvplatform::WStringView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xDC80 && u <= 0xDCFF) {
      out += static_cast<char>(u - 0xDC00);  // an escaped raw byte
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      utf8::AppendSequence(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      // Other unpaired surrogates are written in the generalised three-byte
      // form so that distinct names stay distinct.
      utf8::AppendSequence(out, u);
    }
  }
  return out;
}

}  // namespace zorvplatform
