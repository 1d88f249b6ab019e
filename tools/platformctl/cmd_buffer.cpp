// Byte buffer command: text hex.
#include <cstdio>
#include <limits>
#include <new>

#include "command.h"

namespace platformctl {
namespace {

// Reads the whole file in 64 KiB pieces into a growable buffer, then prints the hexadecimal text
// the buffer gives. A read error, running out of memory, or a file too large for the buffer's
// unsigned size ends the command with kFailure.
int TextHex(const Args& args) {
  if (args.size() != 1) return UsageError("text hex", "expects one FILE");
  CGrowableBuffer buffer(8192);
  try {
    CFile file(Wide(args[0]), CFile::modeRead | CFile::shareDenyNone);
    unsigned char chunk[65536];
    while (UINT got = file.Read(chunk, sizeof chunk)) {
      // Tested by subtraction so the sum cannot wrap. For example, with 4294967000 bytes held,
      // only 295 more fit, so a piece of 65536 bytes fails.
      if (std::numeric_limits<unsigned int>::max() - buffer.GetDataSize() < got) {
        std::fprintf(stderr, "platformctl text hex: %s is larger than a buffer holds (4 GiB)\n",
                     args[0].c_str());
        return kFailure;
      }
      buffer.Append(buffer.GetDataSize(), chunk, got);
    }
  } catch (CFileException* e) {
    std::fprintf(stderr, "platformctl text hex: cannot read %s: %s\n", args[0].c_str(),
                 Utf8(zorvplatform::XlatErrorCode(static_cast<unsigned int>(e->m_lOsError))).c_str());
    // The exception was thrown by pointer and is released with Delete.
    e->Delete();
    return kFailure;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "platformctl text hex: out of memory reading %s\n", args[0].c_str());
    return kFailure;
  }
  CString text;
  buffer.ToString(text);
  std::printf("%s\n", Utf8(text).c_str());
  return kOk;
}

const Registration kTextHex({"text hex", "FILE", "print a file's bytes as lowercase hexadecimal", TextHex});

}  // namespace
}  // namespace platformctl
