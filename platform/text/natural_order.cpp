// Natural order (_NaturalCompare): the system's own where it has one, else
// the library's: numbers by value, then letters without
// regard to case or accent, then accents.
//
// Each string is read as a row of items: a run of digits 0-9 (a number), or
// one element of a character. A character is case-folded with the library's
// simple case mappings (lowercase of the uppercase) and sorts as the letters
// and accents kLetterKeys gives for it (its canonical decomposition, sharp s
// as "ss", ...), else as itself. Items order: end of string, then numbers (by
// value, leading zeros ignored), then white space, punctuation and symbols
// (by code point), then letters and everything else (by code point of the
// folded letter). Accents decide only between strings that are equal so far,
// left to right, a letter without an accent first.
#include "platform/os/natural_order.h"

#include <algorithm>
#include <cstdint>

#include "libplatform/core.h"
#include "platform/text/case_tables.h"
#include "platform/text/natural_order.h"
#include "platform/text/natural_order_tables.h"

namespace zorvplatform::natural {
namespace {

constexpr std::uint32_t kSymbolClass = 1u << 21;
constexpr std::uint32_t kLetterClass = 2u << 21;

bool InRanges(const CodeRange* ranges, std::size_t count, char32_t c) {
  const CodeRange* end = ranges + count;
  const CodeRange* r =
      std::upper_bound(ranges, end, c, [](char32_t v, const CodeRange& x) { return v < x.first; });
  return r != ranges && c <= r[-1].last;
}

const LetterKey* FindKey(char32_t c) {
  const LetterKey* end = kLetterKeys + kLetterKeyCount;
  const LetterKey* k =
      std::lower_bound(kLetterKeys, end, c, [](const LetterKey& x, char32_t v) { return x.code < v; });
  return k != end && k->code == c ? k : nullptr;
}

// One item of a string. An element with weight 0 is an accent standing
// after its letter: it takes no part in the first comparison.
struct Item {
  enum Kind { kEnd, kNumber, kElement } kind = kEnd;
  const WCHAR* digits = nullptr;  // a number: its digits after the leading zeros
  std::size_t length = 0;
  std::uint32_t weight = 0;         // an element: class and code point
  const char32_t* marks = nullptr;  // its accents, up to three, 0-ended when fewer
};

// Reads the items of a zero-terminated string in order.
class ItemReader {
 public:
  explicit ItemReader(const WCHAR* text) : p_(text) {}

  Item Next() {
    Item item;
    if (pending_ != nullptr) {  // the further letters of a character read as several
      item.kind = Item::kElement;
      item.weight = kLetterClass | *pending_;
      item.marks = kNoMarks;
      pending_ = pending_ < pendingEnd_ - 1 && pending_[1] != 0 ? pending_ + 1 : nullptr;
      return item;
    }
    WCHAR unit = *p_;
    if (unit == 0) return item;
    if (IsDigit(unit)) {
      while (*p_ == _T('0')) ++p_;
      item.kind = Item::kNumber;
      item.digits = p_;
      while (IsDigit(*p_)) ++p_;
      item.length = static_cast<std::size_t>(p_ - item.digits);
      return item;
    }
    item.kind = Item::kElement;
    item.marks = kNoMarks;
    ++p_;
    if (unit < 0x80) {
      WCHAR folded = FoldAscii(unit);
      bool letter = folded >= _T('a') && folded <= _T('z');
      item.weight = (letter ? kLetterClass : kSymbolClass) | folded;
      return item;
    }
    char32_t c = unit;
    if (c >= 0xD800 && c <= 0xDBFF && *p_ >= 0xDC00 && *p_ <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (*p_++ - 0xDC00);
    c = casemap::ToLowerTable().Map(casemap::ToUpperTable().Map(c));
    if (const LetterKey* key = FindKey(c)) {
      item.marks = key->marks;
      if (key->letters[0] == 0) return item;  // an accent on its own
      item.weight = kLetterClass | key->letters[0];
      if (key->letters[1] != 0) {
        pending_ = key->letters + 1;
        pendingEnd_ = key->letters + 3;
      }
      return item;
    }
    if (InRanges(kMarks, kMarkCount, c)) {
      single_[0] = c;
      item.marks = single_;
      return item;
    }
    item.weight = (InRanges(kNonLetters, kNonLetterCount, c) ? kSymbolClass : kLetterClass) | c;
    return item;
  }

 private:
  static constexpr char32_t kNoMarks[1] = {0};
  const WCHAR* p_;
  const char32_t* pending_ = nullptr;
  const char32_t* pendingEnd_ = nullptr;
  char32_t single_[2] = {0, 0};
};

// The next item that takes part in the first comparison (accents skipped).
Item NextWeighed(ItemReader& reader) {
  for (;;) {
    Item item = reader.Next();
    if (item.kind != Item::kElement || item.weight != 0) return item;
  }
}

int CompareNumbers(const Item& x, const Item& y) {
  if (x.length != y.length) return x.length < y.length ? -1 : 1;
  for (std::size_t i = 0; i < x.length; ++i)
    if (x.digits[i] != y.digits[i]) return x.digits[i] < y.digits[i] ? -1 : 1;
  return 0;
}

// The accents of a string as a row of values: 0 before each letter or symbol,
// then the accents on it; numbers give nothing.
class AccentReader {
 public:
  explicit AccentReader(const WCHAR* text) : items_(text) {}

  // False at the end of the string.
  bool Next(char32_t& value) {
    for (;;) {
      if (marks_ != nullptr && marks_ < marksEnd_ && *marks_ != 0) {
        value = *marks_++;
        return true;
      }
      Item item = items_.Next();
      if (item.kind == Item::kEnd) return false;
      if (item.kind == Item::kNumber) continue;
      marks_ = item.marks;
      marksEnd_ = item.marks + 3;
      if (item.weight != 0) {
        value = 0;
        return true;
      }
    }
  }

 private:
  ItemReader items_;
  const char32_t* marks_ = nullptr;
  const char32_t* marksEnd_ = nullptr;
};

}  // namespace

int Compare(const WCHAR* a, const WCHAR* b) {
  ItemReader x(a), y(b);
  for (;;) {
    Item i = NextWeighed(x), j = NextWeighed(y);
    if (i.kind != j.kind) return i.kind < j.kind ? -1 : 1;
    if (i.kind == Item::kEnd) break;
    int order =
        i.kind == Item::kNumber ? CompareNumbers(i, j) : (i.weight > j.weight) - (i.weight < j.weight);
    if (order != 0) return order;
  }
  AccentReader s(a), t(b);
  for (;;) {
    char32_t u = 0, v = 0;
    bool more = s.Next(u), moreToo = t.Next(v);
    if (!more || !moreToo) return more == moreToo ? 0 : more ? 1 : -1;
    if (u != v) return u < v ? -1 : 1;
  }
}

}  // namespace zorvplatform::natural

int _NaturalCompare(const CString& a, const CString& b) {
  if (auto order = zorvplatform::os::SystemNaturalCompare(a.GetString(), b.GetString())) return *order;
  return zorvplatform::natural::Compare(a.GetString(), b.GetString());
}
