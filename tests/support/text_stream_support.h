// Text through the library's text streams in each system's own unit: UTF-8
// bytes on Linux, UTF-16 units (the C runtime's wide functions) on Windows,
// so that one test writes and reads them alike on both.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

// Writes UTF-8 `text` (whole characters) to a text stream.
void PutText(std::FILE* stream, std::string_view text);
// The rest of a text stream, as UTF-8, read in small pieces.
std::string GetText(std::FILE* stream);

}  // namespace testsupport
