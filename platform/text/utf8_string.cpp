// CUtf8String storage: construction, assignment, appending and the encoders.
#include "libplatform/utf8_string.h"

#include <cstring>
#include <utility>

#include "platform/base/text_length.h"
#include "platform/base/utf8_sequence.h"

// clang-format off
const unsigned char CUtf8String::utf8_sequence_lengths[256] = {
  0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x00
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x10
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x20
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x30
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x50
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x60
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x70
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x80
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x90
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xA0
  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xB0
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 0xC0
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 0xD0
  3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0xE0
  4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1,  // 0xF0
};
// clang-format on

namespace {

// Length of the loosely well-formed sequence at p (a lead byte 0x01-0x7F or
// 0xC2-0xF4 followed by as many bytes 0x80-0xBF as it announces), or 0 when
// it fails. Reads no byte after a failing one, so never past a zero byte.
std::size_t LooseSequence(const unsigned char* p) {
  unsigned char lead = p[0];
  if (lead >= 0x01 && lead <= 0x7F) return 1;
  if (lead < 0xC2 || lead > 0xF4) return 0;
  std::size_t length = CUtf8String::utf8_sequence_lengths[lead];
  for (std::size_t k = 1; k < length; ++k)
    if (!zorvplatform::utf8::IsContinuation(p[k])) return 0;
  return length;
}

}  // namespace

// --- Construction

CUtf8String::CUtf8String(char c) {
  const char text[2] = {c, 0};
  _assign(text);
}

CUtf8String::CUtf8String(char16_t c) {
  const WCHAR text[2] = {c, 0};
  _FromWide(text, default_max_utf8_bytes);
}

CUtf8String::CUtf8String(const char* text, unsigned int max_utf8_bytes) {
  if (max_utf8_bytes == default_max_utf8_bytes)
    _assign(text);
  else
    _assign(text, max_utf8_bytes);
}

CUtf8String::CUtf8String(const WCHAR* text, unsigned int max_utf8_bytes) { _FromWide(text, max_utf8_bytes); }

CUtf8String::CUtf8String(const char32_t* text, unsigned int max_utf8_bytes) {
  _FromWide(text, max_utf8_bytes);
}

CUtf8String::CUtf8String(CUtf8String&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}

CUtf8String::CUtf8String(std::string&& bytes) noexcept : bytes_(std::move(bytes)) { bytes.clear(); }

// --- Assignment

CUtf8String& CUtf8String::operator=(char c) {
  const char text[2] = {c, 0};
  _assign(text);
  return *this;
}

CUtf8String& CUtf8String::operator=(const char* text) {
  _assign(text);
  return *this;
}

CUtf8String& CUtf8String::operator=(const WCHAR* text) {
  _FromWide(text, default_max_utf8_bytes);
  return *this;
}

CUtf8String& CUtf8String::operator=(const char32_t* text) {
  _FromWide(text, default_max_utf8_bytes);
  return *this;
}

CUtf8String& CUtf8String::operator=(char16_t c) {
  const WCHAR text[2] = {c, 0};
  _FromWide(text, default_max_utf8_bytes);
  return *this;
}

CUtf8String& CUtf8String::operator=(char32_t c) {
  const char32_t text[2] = {c, 0};
  _FromWide(text, default_max_utf8_bytes);
  return *this;
}

CUtf8String& CUtf8String::operator=(const CUtf8String& other) {
  if (this != &other) bytes_ = other.bytes_;
  return *this;
}

CUtf8String& CUtf8String::operator=(CUtf8String&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

CUtf8String& CUtf8String::operator=(std::string&& bytes) noexcept {
  if (&bytes != &bytes_) {
    bytes_ = std::move(bytes);
    bytes.clear();
  }
  return *this;
}

// --- Appending

CUtf8String& CUtf8String::operator+=(const CUtf8String& other) {
  bytes_.append(other.bytes_);  // appending a string to itself is safe
  return *this;
}

CUtf8String& CUtf8String::operator+=(const char* text) {
  CUtf8String appended;
  appended._assign(text);
  bytes_ += appended.bytes_;
  return *this;
}

CUtf8String& CUtf8String::operator+=(char c) {
  const char text[2] = {c, 0};
  return *this += text;
}

CUtf8String& CUtf8String::operator+=(char16_t c) {
  const WCHAR text[2] = {c, 0};
  bytes_ += CUtf8String(text).bytes_;
  return *this;
}

CUtf8String& CUtf8String::operator+=(const WCHAR* text) {
  if (text != nullptr) _AppendUtf16(text);
  return *this;
}

CUtf8String& CUtf8String::operator+=(const CString& text) {
  bytes_ += CUtf8String(text.GetString(), default_max_utf8_bytes).bytes_;
  return *this;
}

// --- Protected conversions

void CUtf8String::_assign(const char* text) {
  if (text == nullptr || *text == 0) {
    bytes_.clear();
    return;
  }
  auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t pos = 0;
  while (s[pos] != 0) {
    std::size_t length = LooseSequence(s + pos);
    if (length == 0) break;
    pos += length;
  }
  if (s[pos] == 0) {
    bytes_.assign(text, pos);  // safe when text points into bytes_
    return;
  }
  // The whole text is repaired, not only the faulty sequence: every byte
  // 0x80-0xFF becomes "?". Built aside, since `text` may be our own bytes.
  std::size_t total = pos + std::strlen(text + pos);
  std::string repaired;
  repaired.reserve(total + 1);
  for (std::size_t i = 0; i < total; ++i) repaired += s[i] >= 0x80 ? '?' : static_cast<char>(s[i]);
  bytes_.swap(repaired);
}

void CUtf8String::_assign(const char* text, unsigned int max_utf8_bytes) {
  if (text == nullptr || *text == 0 || max_utf8_bytes == 0) {
    bytes_.clear();
    return;
  }
  auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t pos = 0;
  std::size_t good = 0;
  do {
    if (s[pos] == 0) break;
    std::size_t length = LooseSequence(s + pos);
    if (length == 0) break;
    pos += length;
    if (pos <= max_utf8_bytes) good = pos;
  } while (pos < max_utf8_bytes);
  bytes_.assign(text, good);
}

void CUtf8String::_FromWide(const WCHAR* text, unsigned int max_utf8_bytes) {
  bytes_.clear();
  if (text == nullptr) return;
  _AppendUtf16(text);
  _Truncate(max_utf8_bytes);
}

void CUtf8String::_FromWide(const char32_t* text, unsigned int max_utf8_bytes) {
  bytes_.clear();
  if (text == nullptr) return;
  for (; *text != 0; ++text) _AppendCodePoint(*text);
  _Truncate(max_utf8_bytes);
}

void CUtf8String::_Truncate(unsigned int max_utf8_bytes) {
  if (bytes_.size() <= max_utf8_bytes) return;
  // pos never passes size(): a sequence reaching beyond the content would
  // also reach beyond the limit, which is below size().
  std::size_t pos = 0;
  for (;;) {
    auto lead = static_cast<unsigned char>(bytes_[pos]);
    if (lead == 0) return;
    std::size_t length = utf8_sequence_lengths[lead];
    if (pos + length > max_utf8_bytes) break;
    pos += length;
  }
  bytes_.resize(pos);
}

// --- Encoders

void CUtf8String::_AppendCodePoint(char32_t cp) { zorvplatform::utf8::AppendSequence(bytes_, cp); }

// A surrogate pair becomes one 4-byte sequence. An unpaired surrogate, high
// or low, is encoded on its own as a 3-byte sequence and the unit after it is
// read afresh, so nothing after it is lost. The text is measured first, so
// that the bytes grow once, to their final size, and are written where they
// end up.
void CUtf8String::_AppendUtf16(const WCHAR* text) {
  const std::size_t units = zorvplatform::text::Length(text);
  const std::size_t start = bytes_.size();
  bytes_.resize(start + zorvplatform::utf8::Utf8LengthOfUtf16(text, units));
  zorvplatform::utf8::EncodeUtf16Text(text, units, bytes_.data() + start);
}
