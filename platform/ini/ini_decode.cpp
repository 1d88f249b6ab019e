// Decoding the bytes of an INI file into 16-bit text.
//
// Strictly valid UTF-8 text becomes UTF-16 as CStringFromUtf8String makes it. Any other
// 8-bit text keeps its ASCII bytes and turns every byte 0x80-0xFF into "?",
// as CUtf8String repairs text that is not loosely well-formed; text that is
// loosely but not strictly well-formed (overlong forms, encoded surrogates,
// values above U+10FFFF) is repaired the same way instead of being cut off
// at the fault, so no part of a file is lost silently. UTF-16 text is taken unit by unit, so even a lone
// surrogate survives a load and a save.
#include <bit>
#include <cstring>

#include "libplatform/utf8_string.h"
#include "platform/base/byte_order_mark.h"
#include "platform/base/utf8_sequence.h"
#include "platform/ini/ini_model.h"

namespace zorvplatform::ini_detail {

unsigned char* AllocateFileBytes(FileText& file, std::size_t length) {
  // Whole units, so that UTF-16 text can be used where it lies.
  file.bytes.reset(new WCHAR[length / 2 + 2]);
  return reinterpret_cast<unsigned char*>(file.bytes.get());
}

bool DecodeFileText(FileText& file, std::size_t length) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(file.bytes.get());
  // bytes[length] and bytes[length + 1] are zero, so UTF-8 text always ends
  // in a zero byte, and UTF-16 text with an odd final byte can be used where
  // it lies.
  const TextBytes t = ReadTextBytes(bytes, length, Utf16Guess::kZeroSecondByte);
  if (t.encoding == TextEncoding::kUtf16Be) return false;
  if (t.encoding == TextEncoding::kUtf16Le) {
    // An odd final byte is a unit whose high byte is the zero after the data.
    std::size_t units = Utf16LeUnitCount(t);
    const WCHAR* text = file.bytes.get() + t.mark.length / 2;
    if constexpr (std::endian::native != std::endian::little) {
      file.swapped.assign(units, _T('\0'));
      for (std::size_t i = 0; i < units; ++i) file.swapped[i] = Utf16LeUnit(t, i);
      text = file.swapped.data();
    }
    std::size_t n = 0;
    while (n < units && text[n] != 0) ++n;
    file.utf16 = true;
    file.text16 = {text, n};
    return true;
  }
  // CUtf8String's strict check decides; the text is decoded piece by piece
  // while it is parsed.
  file.text8 = t.text;
  file.size8 = std::strlen(reinterpret_cast<const char*>(file.text8));
  file.valid8 = CUtf8String::utf8_check(file.text8) == file.size8;
  return true;
}

std::size_t Utf8ToUtf16(const unsigned char* p, const unsigned char* end, bool valid, WCHAR* out) {
  if (valid) return utf8::DecodeValidPrefix(p, static_cast<std::size_t>(end - p), out);
  // Not strictly valid (whether or not it is loosely well-formed): keep the
  // ASCII bytes only, as CUtf8String's repair does.
  for (const unsigned char* q = p; q < end; ++q) *out++ = *q < 0x80 ? *q : _T('?');
  return static_cast<std::size_t>(end - p);
}

}  // namespace zorvplatform::ini_detail
