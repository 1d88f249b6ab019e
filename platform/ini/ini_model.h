// Internal pieces of CIniFile: the sorted case-insensitive maps, the parser
// and writer over plain 16-bit ranges, and the decoding of file bytes.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "libplatform/ini.h"

namespace zorvplatform::ini_detail {

// Orders names as CString::CompareNoCase does (A-Z fold to a-z, then code
// unit order). Names held by the model never contain a zero unit, so
// comparing views gives the same order. Transparent, so that lookups need no
// CString.
struct NoCaseLess {
  using is_transparent = void;
  static int Compare(zorvplatform::WStringView a, zorvplatform::WStringView b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      WCHAR x = FoldAscii(a[i]), y = FoldAscii(b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  }
  bool operator()(const CString& a, const CString& b) const { return Compare(a.View(), b.View()) < 0; }
  bool operator()(const CString& a, zorvplatform::WStringView b) const { return Compare(a.View(), b) < 0; }
  bool operator()(zorvplatform::WStringView a, const CString& b) const { return Compare(a, b.View()) < 0; }
};

using KeyMap = std::map<CString, CString, NoCaseLess>;
struct SectionMap {
  std::map<CString, KeyMap, NoCaseLess> sections;
};

inline zorvplatform::WStringView ViewOf(const WCHAR* text) {
  return {text == nullptr ? _T("") : text, TextLength(text)};
}

// Finds `name` in `map` or inserts it with the given spelling and a default
// value. Input that arrives in order (the common case for files) is appended
// with one comparison.
template <typename Map>
typename Map::iterator FindOrInsert(Map& map, zorvplatform::WStringView name, bool& inserted) {
  inserted = false;
  if (!map.empty()) {
    auto last = std::prev(map.end());
    int c = NoCaseLess::Compare(last->first.View(), name);
    if (c == 0) return last;
    if (c < 0) {
      inserted = true;
      return map.emplace_hint(map.end(), CString(name), typename Map::mapped_type());
    }
  }
  auto it = map.lower_bound(name);
  if (it != map.end() && NoCaseLess::Compare(it->first.View(), name) == 0) return it;
  inserted = true;
  return map.emplace_hint(it, CString(name), typename Map::mapped_type());
}

// Stores `value` under `key` of `keys` as WriteValue does for a non-null
// value; true when something changed.
inline bool StoreValue(KeyMap& keys, zorvplatform::WStringView key, zorvplatform::WStringView value) {
  bool inserted;
  auto it = FindOrInsert(keys, key, inserted);
  if (!inserted && it->second.View() == value) return false;
  it->second = CString(value);
  return true;
}

// Parses [text, end), which holds no zero unit, into `model` (which the
// caller has emptied) as FromText does; `modified` follows the stores.
// False at the first malformed line.
bool ParseText(SectionMap& model, bool& modified, const WCHAR* text, const WCHAR* end);

// True when parsing [text, end) would give exactly `model` (names matched
// without regard to case): the text lists the model's sections and keys in
// its order, each once. False when it differs or is merely not in that form.
bool TextHoldsModel(const SectionMap& model, const WCHAR* text, const WCHAR* end);

// True when both models hold the same names (without regard to case) and
// the same values.
bool SameContent(const SectionMap& a, const SectionMap& b);

// Appends the text form of `model` to `out` as ToText does, treating `out`
// as empty when it holds no more than its first `prefix` units.
void AppendText(const SectionMap& model, zorvplatform::WString& out, std::size_t prefix = 0);

// True when the text form of `model` parses back to the same names and
// values (see CIniFile::HasTextForm).
bool HasTextForm(const SectionMap& model);

// The text of an INI file as its first bytes say: UTF-16 (used where it
// lies, on a little-endian machine) or UTF-8 bytes, which are decoded piece
// by piece as they are parsed, so that a large file never needs a second
// copy of itself.
struct FileText {
  std::unique_ptr<WCHAR[]> bytes;  // the file's bytes and two zero bytes
  bool utf16 = false;
  zorvplatform::WStringView text16;      // UTF-16: up to the first zero unit
  zorvplatform::WString swapped;         // UTF-16 on a big-endian machine
  const unsigned char* text8 = nullptr;  // UTF-8: up to the first zero byte
  std::size_t size8 = 0;
  bool valid8 = true;  // strictly valid UTF-8; otherwise non-ASCII bytes read as "?"
};

// Allocates room for `length` bytes of file data and two zero bytes after
// them, in `file.bytes`; returns the first byte.
unsigned char* AllocateFileBytes(FileText& file, std::size_t length);

// Looks at the `length` bytes in `file.bytes` (followed by two zero bytes)
// and fills the rest of `file` by the encoding the first bytes choose. False
// for big-endian UTF-16.
bool DecodeFileText(FileText& file, std::size_t length);

// The UTF-16 form of the UTF-8 bytes [p, end): their conversion when `valid`
// (strictly valid UTF-8), else each byte 0x80-0xFF as "?". `out` has room for
// end - p units; returns the number written.
std::size_t Utf8ToUtf16(const unsigned char* p, const unsigned char* end, bool valid, WCHAR* out);

// ParseText and TextHoldsModel over a file's text.
bool ParseFileText(SectionMap& model, bool& modified, const FileText& file);
bool FileTextHoldsModel(const SectionMap& model, const FileText& file);

}  // namespace zorvplatform::ini_detail
