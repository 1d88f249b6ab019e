#include "platform/base/ini_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zorvplatform;

// Writes down what the reader reports, one entry per call: "[name]" or
// "key=value"; returns false after `limit` calls.
struct Recorder {
  std::vector<WString> calls;
  std::size_t limit = SIZE_MAX;
  bool Header(WStringView name) { return Note(_T("[") + WString(name) + _T("]")); }
  bool Value(WStringView key, WStringView value) { return Note(WString(key) + _T("=") + WString(value)); }
  bool Note(WString call) {
    calls.push_back(std::move(call));
    return calls.size() < limit;
  }
};

// The whole text at once stops at the first malformed line; line by line,
// that line is skipped, a zero unit ends only its own line, and the section
// read goes on to the next lines.
TEST(IniLines, ParsedWholeOrLineByLine) {
  static const WCHAR kText[] = _T("x=before\r\n[S]\nk = 1\nbroken\n a\t=\t2 \r\nc=d\0ignored\ne=\0\n[\n f=3");
  const WString text(kText, std::size(kText) - 1);
  Recorder whole;
  bool inSection = false;
  const WCHAR* zero = text.data() + text.find(WCHAR(0));
  EXPECT_EQ(lines::ParseLines(text.data(), zero, whole, inSection), lines::ParseResult::Malformed);
  EXPECT_TRUE(inSection);
  EXPECT_EQ(whole.calls, (std::vector<WString>{_T("[S]"), _T("k=1")}));

  Recorder each;
  lines::ParseEachLine(text.data(), text.data() + text.size(), each);
  EXPECT_EQ(each.calls,
            (std::vector<WString>{_T("[S]"), _T("k=1"), _T("a=2"), _T("c=d"), _T("e="), _T("f=3")}));

  Recorder stopping;
  stopping.limit = 2;
  lines::ParseEachLine(text.data(), text.data() + text.size(), stopping);
  EXPECT_EQ(stopping.calls, (std::vector<WString>{_T("[S]"), _T("k=1")}));
}

}  // namespace
