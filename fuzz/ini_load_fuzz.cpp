// CIniFile::Load over any bytes in an in-memory file, and the round trip
// through Save into another in-memory file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libplatform/ini.h"
#include "tests/support/ini_fuzz_dump.h"
#include "tests/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::MemoryFile file(std::string(reinterpret_cast<const char*>(data), size));
  CIniFile ini;
  bool loaded = ini.Load(file);
  if (file.GetPosition() != 0) std::abort();
  if (!loaded || !ini.HasTextForm()) return 0;
  testsupport::MemoryFile saved;
  if (!ini.Save(saved)) std::abort();
  saved.SeekToBegin();
  CIniFile back;
  if (!back.Load(saved) || testsupport::IniDump(back) != testsupport::IniDump(ini)) std::abort();
  return 0;
}
