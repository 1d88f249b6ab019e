// Wildcard matching of file names.
#include "platform/fs/search_pattern.h"

#include "platform/base/utf8_sequence.h"

namespace zorvplatform::fs {

namespace {

// Length of the character that starts at name[i]: a whole valid UTF-8
// sequence, else the single byte (which the 16-bit name shows as one unit).
std::size_t CharacterLength(std::string_view name, std::size_t i) {
  char32_t cp = 0;
  const std::size_t n = utf8::DecodeSequence(name, i, cp);
  return n == 0 ? 1 : n;
}

}  // namespace

NamePattern::NamePattern(std::string pattern) : pattern_(std::move(pattern)) {
  all_ = pattern_ == "*.*" || pattern_.find_first_not_of('*') == std::string::npos;
  if (pattern_.empty()) all_ = false;
}

bool NamePattern::Matches(std::string_view name) const {
  if (all_) return true;
  const std::string_view p = pattern_;
  std::size_t pi = 0, ni = 0;
  // The last "*" seen and the name position it is taken to cover up to; a
  // mismatch retries with that "*" covering one more character.
  std::size_t star = std::string_view::npos, star_ni = 0;
  while (ni < name.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star = ++pi;
      star_ni = ni;
      continue;
    }
    if (pi < p.size() && p[pi] == '?') {
      ++pi;
      ni += CharacterLength(name, ni);
      continue;
    }
    if (pi < p.size() && p[pi] == name[ni]) {
      ++pi;
      ++ni;
      continue;
    }
    if (star == std::string_view::npos) return false;
    pi = star;
    star_ni += CharacterLength(name, star_ni);
    ni = star_ni;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool HasWildcards(zorvplatform::WStringView text) {
  return text.find_first_of(_T("*?")) != zorvplatform::WStringView::npos;
}

}  // namespace zorvplatform::fs
