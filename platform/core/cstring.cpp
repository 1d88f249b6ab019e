// CString.
#include <algorithm>

#include "libplatform/core.h"
#include "platform/core/format16.h"

using zorvplatform::TextLength;

namespace {

// Views a zero-terminated text. A null pointer is replaced by an empty literal, so methods taking
// WCHAR pointers accept null.
zorvplatform::WStringView ViewOf(const WCHAR* text) {
  return {text == nullptr ? _T("") : text, TextLength(text)};
}

// The low bound is applied first, so if high < low the result is high. For example, Clamp(-3, 0,
// 7) gives 0.
int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

CString::CString(const WCHAR* text) : data_(ViewOf(text)) {}

// A null text or a length of zero or less gives an empty string. The length is not checked against
// the text's own end.
CString::CString(const WCHAR* text, int length) {
  if (text != nullptr && length > 0) data_.assign(text, static_cast<std::size_t>(length));
}

CString::CString(WCHAR ch, int repeat) {
  if (repeat > 0) data_.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(zorvplatform::WStringView text) : data_(text) {}

CString& CString::operator=(const WCHAR* text) {
  // The text may point into this string.
  data_ = zorvplatform::WString(ViewOf(text));
  return *this;
}

CString& CString::operator=(WCHAR ch) {
  data_.assign(1, ch);
  return *this;
}

CString& CString::operator+=(const CString& text) {
  data_ += text.data_;
  return *this;
}

CString& CString::operator+=(const WCHAR* text) {
  // Copying first keeps a self-pointing text valid while data_ grows.
  data_ += zorvplatform::WString(ViewOf(text));
  return *this;
}

CString& CString::operator+=(WCHAR ch) {
  data_ += ch;
  return *this;
}

WCHAR CString::GetAt(int index) const {
  // An index out of range yields 0 instead of failing.
  if (index < 0 || index >= GetLength()) return 0;
  return data_[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, WCHAR ch) {
  if (index >= 0 && index < GetLength()) data_[static_cast<std::size_t>(index)] = ch;
}

namespace {

// Ends a va_list also when formatting throws (an invalid width).
struct VaEnd {
  va_list& args;
  // va_end still runs when FormatV or AppendFormatV throws CException(-4) for a width over its
  // bound.
  ~VaEnd() { va_end(args); }
};

}  // namespace

void CString::Format(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  VaEnd end{args};
  FormatV(format, args);
}

void CString::AppendFormat(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  VaEnd end{args};
  AppendFormatV(format, args);
}

void CString::FormatV(const WCHAR* format, va_list args) {
  zorvplatform::WString out;
  // The output goes into a local string, and data_ is assigned only after formatting succeeds, so
  // a throwing format leaves the string unchanged.
  zorvplatform::detail::FormatInto(out, format, args);
  data_ = std::move(out);
}

void CString::AppendFormatV(const WCHAR* format, va_list args) {
  zorvplatform::WString out;
  zorvplatform::detail::FormatInto(out, format, args);
  // Appended only on success, as in FormatV.
  data_ += out;
}

int CString::Find(WCHAR ch, int start) const {
  if (start < 0) start = 0;
  // A start at or past the end finds nothing, which also covers an empty string.
  if (start >= GetLength()) return -1;
  auto pos = data_.find(ch, static_cast<std::size_t>(start));
  return pos == zorvplatform::WString::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const WCHAR* text, int start) const {
  if (start < 0) start = 0;
  // A start equal to the length is allowed, so an empty needle is found at the end. Only a larger
  // start gives -1.
  if (start > GetLength()) return -1;
  auto pos = data_.find(ViewOf(text), static_cast<std::size_t>(start));
  return pos == zorvplatform::WString::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const WCHAR* set) const {
  auto chars = ViewOf(set);
  // An empty set matches nothing, and -1 is returned before searching.
  if (chars.empty()) return -1;
  auto pos = data_.find_first_of(chars);
  return pos == zorvplatform::WString::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const {
  auto pos = data_.rfind(ch);
  return pos == zorvplatform::WString::npos ? -1 : static_cast<int>(pos);
}

CString CString::Left(int count) const {
  return CString(
      zorvplatform::WStringView(data_).substr(0, static_cast<std::size_t>(Clamp(count, 0, GetLength()))));
}

CString CString::Mid(int start) const { return Mid(start, GetLength()); }

CString CString::Mid(int start, int count) const {
  // The start is clamped first, then the count to what remains. For "a,b;c,d", Mid(-3, 2) becomes
  // start 0, count 2 ("a,"), and Mid(6, 10) becomes start 6, count 1 ("d").
  start = Clamp(start, 0, GetLength());
  count = Clamp(count, 0, GetLength() - start);
  return CString(zorvplatform::WStringView(data_).substr(static_cast<std::size_t>(start),
                                                         static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const {
  count = Clamp(count, 0, GetLength());
  // After clamping, the slice starts at length - count. Right(100) on 7 units starts at 0.
  return CString(zorvplatform::WStringView(data_).substr(static_cast<std::size_t>(GetLength() - count)));
}

int CString::Replace(WCHAR from, WCHAR to) {
  int n = 0;
  for (auto& c : data_) {
    if (c == from) {
      c = to;
      ++n;
    }
  }
  return n;
}

int CString::Replace(const WCHAR* from, const WCHAR* to) {
  zorvplatform::WString old(ViewOf(from));
  // An empty pattern would match at the same position forever, so it replaces nothing.
  if (old.empty()) return 0;
  zorvplatform::WString replacement(ViewOf(to));
  zorvplatform::WString out;
  int n = 0;
  std::size_t pos = 0;
  for (;;) {
    // Matches are found left to right and do not overlap, because the search resumes after each
    // match. "aaa" with "aa" → "b" gives "ba" and a count of 1.
    auto hit = data_.find(old, pos);
    if (hit == zorvplatform::WString::npos) break;
    out.append(data_, pos, hit - pos);
    out += replacement;
    pos = hit + old.size();
    ++n;
  }
  // With no match, data_ is left untouched and no copy is made.
  if (n == 0) return 0;
  out.append(data_, pos, zorvplatform::WString::npos);
  data_ = std::move(out);
  return n;
}

int CString::Remove(WCHAR ch) {
  auto old = data_.size();
  // Erase-remove. The count removed is the size difference.
  data_.erase(std::remove(data_.begin(), data_.end(), ch), data_.end());
  return static_cast<int>(old - data_.size());
}

int CString::Insert(int index, WCHAR ch) {
  index = Clamp(index, 0, GetLength());
  // The index is clamped, so Insert(99, ch) appends. The new length is returned.
  data_.insert(data_.begin() + index, ch);
  return GetLength();
}

int CString::Insert(int index, const WCHAR* text) {
  index = Clamp(index, 0, GetLength());
  // Copying the text first keeps insertion of the string's own text valid.
  data_.insert(static_cast<std::size_t>(index), zorvplatform::WString(ViewOf(text)));
  return GetLength();
}

int CString::Delete(int index, int count) {
  index = Clamp(index, 0, GetLength());
  // The count is clamped to the units after the index, so an overlong delete stops at the end.
  count = Clamp(count, 0, GetLength() - index);
  data_.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  return GetLength();
}

// TrimRight runs first, so TrimLeft then shifts fewer units.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
  std::size_t i = 0;
  while (i < data_.size() && zorvplatform::IsWhiteSpace(data_[i])) ++i;
  data_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  std::size_t n = data_.size();
  while (n > 0 && zorvplatform::IsWhiteSpace(data_[n - 1])) --n;
  data_.resize(n);
  return *this;
}

CString& CString::TrimRight(WCHAR ch) {
  std::size_t n = data_.size();
  while (n > 0 && data_[n - 1] == ch) --n;
  data_.resize(n);
  return *this;
}

CString& CString::TrimLeft(WCHAR ch) {
  std::size_t i = 0;
  while (i < data_.size() && data_[i] == ch) ++i;
  data_.erase(0, i);
  return *this;
}

CString& CString::MakeLower() {
  // Only A–Z fold, so letters such as É and é stay distinct.
  for (auto& c : data_) c = zorvplatform::FoldAscii(c);
  return *this;
}

CString& CString::MakeUpper() {
  for (auto& c : data_)
    if (c >= _T('a') && c <= _T('z')) c = static_cast<WCHAR>(c - 32);
  return *this;
}

int CString::Compare(const WCHAR* text) const {
  // Code-unit order; GetString() and text both end at their first zero unit.
  const WCHAR* a = data_.c_str();
  const WCHAR* b = text == nullptr ? _T("") : text;
  while (*a != 0 && *a == *b) ++a, ++b;
  // A null text compares as empty, so "a" against nullptr gives 1.
  return *a < *b ? -1 : *a > *b ? 1 : 0;
}

int CString::CompareNoCase(const WCHAR* text) const {
  const WCHAR* a = data_.c_str();
  const WCHAR* b = text == nullptr ? _T("") : text;
  for (;; ++a, ++b) {
    WCHAR x = zorvplatform::FoldAscii(*a), y = zorvplatform::FoldAscii(*b);
    // A difference at a terminator also decides the result: "ab" against "ABC" compares 0 with 'c'
    // and gives -1.
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

WCHAR* CString::GetBuffer(int minLength) {
  // The room is made addressable by growing with zeros; ReleaseBuffer trims.
  if (minLength > GetLength()) data_.resize(static_cast<std::size_t>(minLength), 0);
  return data_.data();
}

WCHAR* CString::GetBufferSetLength(int length) {
  // A negative length gives an empty buffer.
  data_.resize(static_cast<std::size_t>(std::max(length, 0)), 0);
  return data_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // The string is cut at the first zero unit. An 8-unit buffer with p[2] = 0 becomes 2 units
    // long.
    data_.resize(TextLength(data_.c_str()));
  } else {
    // An explicit length can only shorten the string, never extend it.
    data_.resize(std::min(static_cast<std::size_t>(newLength), data_.size()));
  }
}

CString operator+(const CString& a, const CString& b) {
  // Each operator copies its left operand, then appends the right one through operator+=.
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, const WCHAR* b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const WCHAR* a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, WCHAR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(WCHAR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
