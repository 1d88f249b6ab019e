// UTF-8 text files as C streams: the system's text streams (byte-order
// mark, CR LF line ends, UTF-16LE files) and reading UTF-16 units.
#include <algorithm>
#include <climits>

#include "libplatform/files.h"
#include "platform/base/native_name.h"
#include "platform/fs/file_names.h"
#include "platform/os/file.h"

namespace zorvplatform {

namespace {

constexpr WCHAR kEndOfFile = 0xFFFF;

FILE* OpenText(const CString& path, os::TextOpen mode, unsigned int bufferSize) {
  if (path.IsEmpty()) return nullptr;
  FILE* stream = os::OpenTextStream(NativeName(path.View()), mode);
  if (stream == nullptr) return nullptr;
  // The C library allocates the buffer; it takes 2 bytes to INT_MAX, and a
  // stream of UTF-16 units wants an even count (some runtimes fail to read
  // through an odd one rather than round it).
  if (bufferSize != 0)
    setvbuf(stream, nullptr, _IOFBF, std::clamp(bufferSize, 2u, static_cast<unsigned>(INT_MAX)) & ~1u);
  return stream;
}

}  // namespace

FILE* OpenTextFileForRead(const CString& path, unsigned int bufferSize) {
  return OpenText(path, os::TextOpen::Read, bufferSize);
}

FILE* CreateTextFileForWrite(const CString& path, unsigned int bufferSize) {
  return OpenText(path, os::TextOpen::Write, bufferSize);
}

FILE* OpenTextFileForAppend(const CString& path, unsigned int bufferSize) {
  return OpenText(path, os::TextOpen::Append, bufferSize);
}

char16_t ReadUtf16CharFromTextFile(FILE* file) {
  if (file == nullptr) return kEndOfFile;
  return os::ReadTextUnit(file);
}

bool CloseTextFile(FILE* file) {
  if (file == nullptr) return false;
  return os::CloseTextStream(file);
}

}  // namespace zorvplatform
