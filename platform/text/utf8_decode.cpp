// CUtf8String reading side: strict validation, decoding, iteration and the
// conversions to UTF-16; the whole-text work is the UTF-8 kernels'.
#include <climits>
#include <cstdint>
#include <cstring>

#include "libplatform/utf8_string.h"
#include "platform/base/text_length.h"
#include "platform/base/utf8_internal.h"
#include "platform/base/utf8_sequence.h"
#include "platform/text/utf8_internal.h"

using zorvplatform::utf8::StepLength;

unsigned int CUtf8String::utf8_check(const unsigned char* text) {
  if (text == nullptr) return 0;
  std::size_t n = zorvplatform::text::Length(reinterpret_cast<const char*>(text));
  return static_cast<unsigned int>(zorvplatform::utf8::ValidPrefix(text, n));
}

unsigned int CUtf8String::utf8_check(unsigned char* text) {
  return utf8_check(static_cast<const unsigned char*>(text));
}

unsigned int CUtf8String::GetSequenceLen(char lead) {
  return utf8_sequence_lengths[static_cast<unsigned char>(lead)];
}

// The interface's signed form of utf8::SequenceValue: a lone byte is widened
// with its sign, a length above 4 gives 0.
int CUtf8String::DecodeSequence(const char* p, unsigned int length) {
  if (length <= 1) return static_cast<signed char>(p[0]);
  if (length > 4) return 0;
  return static_cast<int>(
      zorvplatform::utf8::SequenceValue(reinterpret_cast<const unsigned char*>(p), length));
}

// Callers hand DecodeSequence only sequences that StepLength found whole, so
// that no byte after a zero byte is read; a sequence cut short by the
// terminator is decoded with the terminator's zero bits in its place.
char16_t CUtf8String::DecodeUnit(const char* p) {
  if (p == nullptr) return 0;
  unsigned int length = utf8_sequence_lengths[static_cast<unsigned char>(*p)];
  if (length == 0) return 0;
  if (length >= 4) return _T('?');
  if (StepLength(p) < length) {
    char whole[3] = {p[0], p[1], 0};  // p[1] is the lead's successor or the terminator
    return static_cast<char16_t>(DecodeSequence(whole, length));
  }
  return static_cast<char16_t>(DecodeSequence(p, length));
}

char16_t CUtf8String::ConvertToUtf16(const char* text) { return DecodeUnit(text); }

std::u16string CUtf8String::ToWide(const char* text) {
  if (text == nullptr) return {};
  return zorvplatform::utf8::ValidPrefixToUtf16(text);
}

std::u16string CUtf8String::ToWide() const { return ToWide(bytes_.c_str()); }

unsigned int CUtf8String::GetLength() const {
  unsigned int count = 0;
  for (const char* p = bytes_.c_str(); *p != 0; p += StepLength(p)) ++count;
  return count;
}

// --- const_iterator

CUtf8String::const_iterator::const_iterator(const char* position)
    : position_(position), value_(DecodeUnit(position)) {}

CUtf8String::const_iterator CUtf8String::const_iterator::operator++() {
  if (position_ != nullptr) position_ += StepLength(position_);
  return *this;
}

CUtf8String::const_iterator CUtf8String::const_iterator::operator++(int) {
  const_iterator before = *this;
  ++*this;
  return before;
}

const char16_t& CUtf8String::const_iterator::operator*() {
  value_ = DecodeUnit(position_);
  return value_;
}

// --- Conversions to CString

namespace zorvplatform {

CString CStringFromUtf8String(const char* text) {
  using namespace utf8;
  if (text == nullptr) return CString();
  std::size_t n = text::Length(text);
  auto* s = reinterpret_cast<const unsigned char*>(text);
  if (n <= kShortText) {
    WCHAR buffer[kShortText];
    return CString(WStringView(buffer, DecodeValidPrefix(s, n, buffer)));
  }
  if (n > static_cast<std::size_t>(INT_MAX)) return CString(AsWchar(CUtf8String::ToWide(text)));
  CString wide;
  std::size_t units = DecodeValidPrefix(s, n, wide.GetBufferSetLength(static_cast<int>(n)));
  wide.ReleaseBuffer(static_cast<int>(units));
  return wide;
}

CString CStringFromUtf8String(const CUtf8String& text) { return CStringFromUtf8String(text.c_str()); }

CString CStringFromUtf16String(const WCHAR* text) { return CString(text); }

}  // namespace zorvplatform
