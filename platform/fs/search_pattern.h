// Wildcard matching of file names for CFileSearch and GetLastModificationTime.
#pragma once

#include <string>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::fs {

// A file-name pattern in the form names cross the system boundary (UTF-8
// bytes, see NameToUtf8): "*" matches any run of characters, "?" exactly one
// character (one UTF-8 sequence, or one byte that is not valid UTF-8), every
// other byte itself. "*.*" matches every name. Time is O(pattern x name) at
// worst; no recursion.
class NamePattern {
 public:
  explicit NamePattern(std::string pattern);
  bool Matches(std::string_view name) const;
  bool MatchesEverything() const { return all_; }

 private:
  std::string pattern_;
  bool all_ = false;
};

// True when the text holds "*" or "?".
bool HasWildcards(zorvplatform::WStringView text);

}  // namespace zorvplatform::fs
