// Load over an in-memory file holding arbitrary bytes: never reads past what
// the file delivers, keeps the value in range, and a saved value loads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libplatform/time.h"
#include "tests/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool pinned = [] {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    return true;
  }();
  (void)pinned;
  testsupport::MemoryFile file(std::string(reinterpret_cast<const char*>(data), size));
  zorvplatform::CTimeStamp t(FILETIME{0x12345678, 0x01D00000});
  try {
    while (file.GetPosition() < file.GetLength()) t.Load(&file);
  } catch (CFileException* e) {
    e->Delete();
  }
  if (!zorvplatform::IsValidFileTime(t.GetFileTime())) std::abort();
  testsupport::MemoryFile out;
  t.Save(&out);
  out.SeekToBegin();
  zorvplatform::CTimeStamp back;
  back.Load(&out);
  if (back != t || out.GetPosition() != 12) std::abort();
  return 0;
}
