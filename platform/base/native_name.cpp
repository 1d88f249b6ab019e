// Lossless UTF-16 to UTF-8 for names on their way to the system.
#include "platform/base/native_name.h"

#include "platform/base/utf8_sequence.h"

namespace zorvplatform {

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
