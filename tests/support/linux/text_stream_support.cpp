// Text streams exchange UTF-8 bytes on Linux.
#include "tests/support/text_stream_support.h"

namespace testsupport {

void PutText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

std::string GetText(std::FILE* stream) {
  std::string out;
  char buf[7];  // small on purpose: pieces end anywhere
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stream)) > 0) out.append(buf, n);
  return out;
}

}  // namespace testsupport
