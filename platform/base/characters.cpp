// The 16-bit text helpers of the framework header that the ground floor
// itself uses: the length of a text and the white-space set.
#include "libplatform/framework.h"

namespace zorvplatform {

std::size_t TextLength(const WCHAR* text) {
  if (text == nullptr) return 0;
  const WCHAR* p = text;
  while (*p != 0) ++p;
  return static_cast<std::size_t>(p - text);
}

bool IsWhiteSpace(WCHAR ch) {
  if (ch <= 0x20) return ch == 0x20 || (ch >= 0x09 && ch <= 0x0D);
  if (ch < 0xA0) return false;
  return ch == 0x00A0 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
         ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

}  // namespace zorvplatform
