// The README's example: time stamps, UTF-8 case mapping, natural order and an
// INI model in one small program.
#include <libplatform/platform.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
  // A UTC time stamp read from text, a day later, written back.
  zorvplatform::CTimeStamp due(_T("2026-03-31T23:30:00"));
  due.IncDay(1);
  std::printf("due:   %s\n", CUtf8String(due.ToString()).c_str());

  // Unicode case mapping of UTF-8 text.
  CUtf8String title("Grüße aus Köln");
  title.MakeUpper();
  std::printf("title: %s\n", title.c_str());

  // Natural order: numbers inside names compare by value, case does not count.
  std::vector<CString> files = {_T("file10.txt"), _T("file2.txt"), _T("File1.txt")};
  std::sort(files.begin(), files.end(),
            [](const CString& a, const CString& b) { return _NaturalCompare(a, b) < 0; });

  // An INI model: sections and keys match without regard to case.
  CIniFile ini;
  ini.WriteValue(_T("Report"), _T("Due"), due.ToString().GetString());
  ini.WriteValue(_T("Report"), _T("First"), files.front().GetString());
  CString first;
  ini.ReadValue(_T("report"), _T("first"), first);
  std::printf("first: %s\n", CUtf8String(first).c_str());
  CString text;
  ini.ToText(text);
  std::printf("%s", CUtf8String(text).c_str());
  return 0;
}
