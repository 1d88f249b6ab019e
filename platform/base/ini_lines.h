// The INI line grammar: the one line reader for INI files (the parser that
// fills a model and the check that compares a text with a model) and the
// regional profile.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "libplatform/framework.h"

namespace zorvplatform::lines {

enum class ParseResult { Done, Malformed, Stopped };

// Splits [text, end) (no zero unit inside) into lines at LF, drops every CR,
// and calls visitor.Header(name) for each section header and
// visitor.Value(key, value) (both trimmed) for each value line after the
// first header; blank lines, comment lines (";" or "#" first) and value
// lines before any header are skipped. A visitor returning false stops the
// walk. A header without "]", with an empty name or with anything but white
// space after the "]", and a value line without "=", are malformed.
// `inSection` tells whether a header has been read; a text given in pieces
// that end at line ends keeps it from one piece to the next.
template <typename Visitor>
ParseResult ParseLines(const WCHAR* text, const WCHAR* end, Visitor& visitor, bool& inSection) {
  auto find = [](const WCHAR* p, const WCHAR* stop, WCHAR unit) {
    while (p < stop && *p != unit) ++p;
    return p;
  };
  zorvplatform::WString scratch;  // a line with carriage returns inside, without them
  const WCHAR* next = text;
  while (next < end) {
    const WCHAR* begin = next;
    const WCHAR* stop = find(begin, end, _T('\n'));
    next = stop < end ? stop + 1 : end;
    if (stop > begin && stop[-1] == _T('\r')) --stop;
    if (find(begin, stop, _T('\r')) != stop) {
      scratch.clear();
      for (const WCHAR* p = begin; p < stop; ++p)
        if (*p != _T('\r')) scratch += *p;
      begin = scratch.data();
      stop = begin + scratch.size();
    }
    while (begin < stop && IsWhiteSpace(*begin)) ++begin;
    if (begin == stop || *begin == _T(';') || *begin == _T('#')) continue;
    if (*begin == _T('[')) {
      const WCHAR* close = find(begin + 1, stop, _T(']'));
      if (close == stop || close == begin + 1) return ParseResult::Malformed;
      for (const WCHAR* p = close + 1; p < stop; ++p)
        if (!IsWhiteSpace(*p)) return ParseResult::Malformed;
      if (!visitor.Header({begin + 1, static_cast<std::size_t>(close - begin - 1)}))
        return ParseResult::Stopped;
      inSection = true;
      continue;
    }
    if (!inSection) continue;
    const WCHAR* equals = find(begin, stop, _T('='));
    if (equals == stop) return ParseResult::Malformed;
    const WCHAR* keyEnd = equals;
    while (keyEnd > begin && IsWhiteSpace(keyEnd[-1])) --keyEnd;
    const WCHAR* value = equals + 1;
    while (value < stop && IsWhiteSpace(*value)) ++value;
    while (stop > value && IsWhiteSpace(stop[-1])) --stop;
    if (!visitor.Value({begin, static_cast<std::size_t>(keyEnd - begin)},
                       {value, static_cast<std::size_t>(stop - value)}))
      return ParseResult::Stopped;
  }
  return ParseResult::Done;
}

// Reads [text, end) one line at a time (split at LF), each line up to a zero
// unit in it, so that a malformed line is skipped and the lines after it
// still count; a visitor returning false stops the walk.
template <typename Visitor>
void ParseEachLine(const WCHAR* text, const WCHAR* end, Visitor& visitor) {
  bool inSection = false;
  const WCHAR* line = text;
  while (line < end) {
    const WCHAR* stop = std::find(line, end, _T('\n'));
    if (stop < end) ++stop;
    if (ParseLines(line, std::find(line, stop, WCHAR(0)), visitor, inSection) == ParseResult::Stopped) return;
    line = stop;
  }
}

}  // namespace zorvplatform::lines
