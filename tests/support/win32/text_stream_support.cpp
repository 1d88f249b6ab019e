// Text streams exchange UTF-16 units on Windows (the C runtime's Unicode
// text mode): the wide functions, never the byte ones.
#include "tests/support/text_stream_support.h"

#include <windows.h>

#include <cwchar>

namespace testsupport {

void PutText(std::FILE* stream, std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  std::fputws(wide.c_str(), stream);
}

std::string GetText(std::FILE* stream) {
  std::wstring wide;
  for (wint_t c; (c = std::fgetwc(stream)) != WEOF;) wide += static_cast<wchar_t>(c);
  std::string out(wide.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

}  // namespace testsupport
