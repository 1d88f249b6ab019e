// A program built against the installed library.
#include <libplatform/platform.h>

#include <cstdio>

int main() {
  CString text;
  text.Format(_T("%s=%08X"), _T("abc"), zorvplatform::HashCString(_T("abc")));
  std::printf("%s\n", zorvplatform::NameToUtf8(text.View()).c_str());
  return text == CString(_T("abc=AE1E997D")) ? 0 : 1;
}
