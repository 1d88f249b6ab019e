// The wildcard matcher of CFileSearch: never crashes, never runs away, and
// agrees with a plain dynamic-programming matcher on valid UTF-8.
//
// Input: one byte with the pattern's length, then the pattern, then the name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "libplatform/framework.h"
#include "platform/fs/search_pattern.h"

namespace {

bool IsValidUtf8(const std::string& s) {
  // The lossless conversion escapes exactly the bytes that are not UTF-8.
  const CString wide = zorvplatform::NameFromUtf8(s);
  for (WCHAR c : wide.View())
    if (c >= 0xDC80 && c <= 0xDCFF) return false;
  return true;
}

std::size_t CharLength(const std::string& s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Inside valid UTF-8 a continuation byte is one step on its own.
  std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - i);
}

// match[p][n]: pattern from byte p matches the name from byte n.
bool Reference(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  const std::size_t P = pattern.size(), N = name.size();
  std::vector<std::vector<char>> match(P + 1, std::vector<char>(N + 1, 0));
  match[P][N] = 1;
  for (std::size_t p = P; p-- > 0;) {
    for (std::size_t n = N + 1; n-- > 0;) {
      char c = pattern[p];
      bool m = false;
      if (c == '*') {
        m = match[p + 1][n] || (n < N && match[p][n + CharLength(name, n)]);
      } else if (c == '?') {
        m = n < N && match[p + 1][n + CharLength(name, n)];
      } else {
        m = n < N && name[n] == c && match[p + 1][n + 1];
      }
      match[p][n] = m;
    }
  }
  return match[0][0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t plen = data[0];
  if (plen > size - 1) plen = size - 1;
  std::string pattern(reinterpret_cast<const char*>(data + 1), plen);
  std::string name(reinterpret_cast<const char*>(data + 1 + plen), size - 1 - plen);
  zorvplatform::fs::NamePattern matcher(pattern);
  bool got = matcher.Matches(name);
  if (pattern.empty() || !IsValidUtf8(pattern) || !IsValidUtf8(name) || name.size() > 512) return 0;
  if (got != Reference(pattern, name)) std::abort();
  return 0;
}
