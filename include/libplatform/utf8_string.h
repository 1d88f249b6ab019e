// The UTF-8 string CUtf8String: storage, decoding, wide conversion, case mapping.
//
// CUtf8String holds text as UTF-8 bytes in one std::string (always followed
// by a zero byte) and never refuses text:
// - 8-bit text is taken as UTF-8. Text that fails the loose check (lead byte
//   0x01-0x7F or 0xC2-0xF4 followed by the continuation bytes 0x80-0xBF its
//   length asks for) is repaired, every byte 0x80-0xFF becoming "?", or, when
//   a byte limit other than default_max_utf8_bytes is given, cut before the
//   first fault. The loose check admits overlong 3- and 4-byte forms, encoded
//   surrogates and values above U+10FFFF; utf8_check stops at them.
// - 16-bit text (WCHAR or char16_t, UTF-16) and 32-bit text (char32_t) are encoded unit by
//   unit: surrogate pairs become 4-byte sequences, an unpaired surrogate (high
//   or low) its own 3-byte sequence, a 32-bit unit above U+10FFFF nothing.
// - A null text pointer counts as empty text.
// No operation reports bad text; only allocation failures propagate (as the
// standard library's exceptions). A value type without shared state: several
// threads may read one string, a writer needs the caller's exclusion.
#pragma once

#include <cstddef>
#include <string>

#include "libplatform/core.h"

// UTF-8 text in one std::string that never refuses text; how 8-, 16- and
// 32-bit text is taken is in the description of utf8_string.h.
class PLATFORM_API CUtf8String {
 public:
  // The no-limit value of every byte limit `max_utf8_bytes`.
  static constexpr unsigned int default_max_utf8_bytes = 0xFFFFFFFF;
  // Length of the sequence a lead byte announces: 0x00 -> 0, 0x01-0xBF -> 1,
  // 0xC0-0xDF -> 2, 0xE0-0xEF -> 3, 0xF0-0xF7 -> 4, 0xF8-0xFB -> 5,
  // 0xFC-0xFD -> 6, 0xFE-0xFF -> 1.
  static const unsigned char utf8_sequence_lengths[256];

  // A forward iterator that yields one 16-bit unit per character: the
  // character itself up to U+FFFF, "?" for a character above it (no
  // surrogates), the sign-extended byte (0xFF80-0xFFBF, 0xFFFE, 0xFFFF) for a
  // stray byte, 0 on the terminator. Valid while the string is unchanged.
  class PLATFORM_API const_iterator {
   public:
    // An iterator at `position`, a character start within a string's bytes.
    const_iterator(const char* position);  // NOLINT: implicit, as in the interface
    const_iterator(const const_iterator&) = default;
    const_iterator& operator=(const const_iterator&) = default;
    const_iterator& operator=(const_iterator&&) = default;

    // Steps to the next character; the terminator and a null position stay.
    const_iterator operator++();
    const_iterator operator++(int);
    // The unit of the current character: the character itself up to U+FFFF,
    // "?" above it, the sign-extended byte for a stray byte, 0 on the
    // terminator.
    const char16_t& operator*();
    // Iterators are equal at the same position.
    bool operator==(const const_iterator& other) const { return position_ == other.position_; }
    bool operator!=(const const_iterator& other) const { return position_ != other.position_; }  // not ==

   private:
    const char* position_;
    char16_t value_;
  };

  CUtf8String() = default;
  // One character: an 8-bit one (repaired as text is), a 16-bit unit.
  CUtf8String(char c);      // NOLINT
  CUtf8String(char16_t c);  // NOLINT
  template <zorvplatform::WcharForm C>
  CUtf8String(C c) : CUtf8String(static_cast<char16_t>(c)) {}  // NOLINT
  // With the default limit the text is repaired; any other limit cuts it to
  // the longest loosely well-formed prefix of at most that many bytes.
  CUtf8String(const char* text, unsigned int max_utf8_bytes = default_max_utf8_bytes);  // NOLINT
  // Encodes, then cuts at the last character boundary within the limit.
  CUtf8String(const WCHAR* text, unsigned int max_utf8_bytes = default_max_utf8_bytes);     // NOLINT
  CUtf8String(const char32_t* text, unsigned int max_utf8_bytes = default_max_utf8_bytes);  // NOLINT
  template <zorvplatform::Char16Form C>
  CUtf8String(const C* text, unsigned int max_utf8_bytes = default_max_utf8_bytes)  // NOLINT
      : CUtf8String(zorvplatform::AsWchar(text), max_utf8_bytes) {}
  CUtf8String(const CUtf8String& other) = default;
  // Takes other's bytes; `other` is left empty.
  CUtf8String(CUtf8String&& other) noexcept;
  // Takes the bytes over without validation.
  CUtf8String(std::string&& bytes) noexcept;  // NOLINT
  ~CUtf8String() = default;

  // Replace the content, as the constructor of the same argument builds it
  // (without a limit); the moves leave their source empty.
  CUtf8String& operator=(char c);
  CUtf8String& operator=(const char* text);
  CUtf8String& operator=(const WCHAR* text);
  template <zorvplatform::Char16Form C>
  CUtf8String& operator=(const C* text) {
    *this = zorvplatform::AsWchar(text);
    return *this;
  }
  CUtf8String& operator=(const char32_t* text);
  CUtf8String& operator=(char16_t c);
  template <zorvplatform::WcharForm C>
  CUtf8String& operator=(C c) {
    return *this = static_cast<char16_t>(c);
  }
  CUtf8String& operator=(char32_t c);
  CUtf8String& operator=(const CUtf8String& other);
  CUtf8String& operator=(CUtf8String&& other) noexcept;
  CUtf8String& operator=(std::string&& bytes) noexcept;

  // Appends; text given as 8-bit text is repaired on its own, never the
  // content already held. A string appended to itself doubles.
  CUtf8String& operator+=(const CUtf8String& other);
  CUtf8String& operator+=(const char* text);
  CUtf8String& operator+=(char c);
  CUtf8String& operator+=(char16_t c);
  template <zorvplatform::WcharForm C>
  CUtf8String& operator+=(C c) {
    return *this += static_cast<char16_t>(c);
  }
  CUtf8String& operator+=(const WCHAR* text);
  template <zorvplatform::Char16Form C>
  CUtf8String& operator+=(const C* text) {
    return *this += zorvplatform::AsWchar(text);
  }
  CUtf8String& operator+=(const CString& text);

  // The zero-terminated bytes, valid until the string next changes.
  const char* c_str() const { return bytes_.c_str(); }
  // The zero-terminated bytes, as c_str gives them.
  operator const char*() const { return bytes_.c_str(); }  // NOLINT
  // Bytes, the terminator not counted.
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }  // true when size() is 0
  // Size becomes 0; the capacity stays.
  void clear() { bytes_.clear(); }

  // --- Decoding, iteration and wide conversion.

  // Length in bytes of the longest strictly valid UTF-8 prefix of the
  // zero-terminated `text` (shortest forms, no surrogates, at most U+10FFFF);
  // 0 for empty or null text. Never reads past the terminator.
  static unsigned int utf8_check(unsigned char* text);
  static unsigned int utf8_check(const unsigned char* text);
  // utf8_sequence_lengths[lead].
  static unsigned int GetSequenceLen(char lead);
  // The first character of `text` as the iterator yields it; 0 for null.
  static char16_t ConvertToUtf16(const char* text);
  // UTF-16 form (surrogate pairs above U+FFFF) of the strictly valid prefix
  // of `text`; everything from the first invalid sequence on is dropped.
  // Empty for null. Thread-safe.
  static std::u16string ToWide(const char* text);
  // UTF-16 form of the content's strictly valid prefix, as ToWide(text).
  std::u16string ToWide() const;
  // Number of characters: steps through the content by
  // utf8_sequence_lengths up to the terminator (a sequence cut short by the
  // terminator counts as one).
  unsigned int GetLength() const;
  // An iterator at the first character.
  const_iterator begin() const { return const_iterator(bytes_.c_str()); }
  // An iterator at the terminator. An iterator stays on a zero byte, so with
  // one inside the content it never reaches end().
  const_iterator end() const { return const_iterator(bytes_.c_str() + bytes_.size()); }

  // --- Case mapping and comparison (simple Unicode 9.0 mappings, no locale,
  // no context rules; characters may change their byte length).

  // Byte-wise, bytes taken as unsigned, up to the first zero byte of either:
  // -1, 0 or 1. A null `other` counts as empty text.
  int Compare(const char* other) const;
  // Compare of both simple-lowercase forms; `other` is repaired as
  // assignment repairs it, and a null `other` counts as empty text.
  int CompareNoCase(const char* other) const;
  // Every character mapped to its simple lowercase form: decoded, mapped and
  // encoded again (overlong forms come out in their shortest form,
  // undecodable bytes are dropped). On an allocation failure the string keeps
  // its old content. Returns *this.
  CUtf8String& MakeLower();
  // Every character mapped to its simple uppercase form, as MakeLower maps to
  // lowercase; returns *this.
  CUtf8String& MakeUpper();
  // Overwrites every byte with "@"; the size stays.
  void ScrambleText();

 protected:
  // Replace the content with 8-bit text, repaired or (with a limit) cut as
  // the constructors do.
  void _assign(const char* text);
  void _assign(const char* text, unsigned int max_utf8_bytes);
  // Replace the content with the encoding of 16- or 32-bit text, then
  // _Truncate to the limit.
  void _FromWide(const WCHAR* text, unsigned int max_utf8_bytes);
  void _FromWide(const char32_t* text, unsigned int max_utf8_bytes);
  // Cuts the content at the last character boundary within the limit.
  void _Truncate(unsigned int max_utf8_bytes);

 private:
  void _AppendCodePoint(char32_t cp);
  void _AppendUtf16(const WCHAR* text);
  static int DecodeSequence(const char* p, unsigned int length);
  static char16_t DecodeUnit(const char* p);
  static char32_t ToLowerCodePoint(char32_t cp);
  static char32_t ToUpperCodePoint(char32_t cp);

  std::string bytes_;
};

namespace zorvplatform {

// CString of CUtf8String::ToWide(text): the strictly valid prefix; empty for
// null.
PLATFORM_API CString CStringFromUtf8String(const char* text);
PLATFORM_API CString CStringFromUtf8String(const CUtf8String& text);
// CString of zero-terminated UTF-16 text; empty for null.
PLATFORM_API CString CStringFromUtf16String(const WCHAR* text);

}  // namespace zorvplatform
