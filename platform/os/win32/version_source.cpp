// Version records through the system's version-resource reader.
#include "platform/os/version_source.h"

#include <windows.h>

#include "platform/os/win32/text_conversion.h"

namespace zorvplatform::os {

// Reads the file's version resource as raw bytes in two calls, first its size and then its
// content. Any failure gives an empty vector, not nullopt.
std::optional<std::vector<unsigned char>> SystemVersionRecord(const std::string& path) {
  WString wide = win32::Wide(path);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
  std::vector<unsigned char> block(size);
  // A size of zero means there is no resource or the size query failed. Clearing throws away
  // whatever a failed read left in the buffer.
  if (size == 0 || !GetFileVersionInfoW(wide.c_str(), handle, size, block.data())) block.clear();
  return block;
}

}  // namespace zorvplatform::os
