// The text constructor on arbitrary UTF-16 text: the value stays within the
// time stamp's range, and text it produces reads back to the same tick.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libplatform/time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<WCHAR> text(size / 2 + 1, 0);
  std::memcpy(text.data(), data, size / 2 * 2);
  const zorvplatform::CTimeStamp t(text.data());
  const FILETIME ft = t.GetFileTime();
  if (!zorvplatform::IsValidFileTime(ft)) std::abort();
  if (zorvplatform::CTimeStamp(t.ToStringHr().GetString()) != t) std::abort();
  return 0;
}
