// CIniFile::Load over any bytes in an in-memory file, and the round trip
// through Save into another in-memory file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libplatform/ini.h"
#include "tests/support/memory_file.h"

namespace {

std::string Dump(const CIniFile& ini) {
  std::string out;
  auto add = [&](const CString& s) {
    for (WCHAR c : s.View()) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    out += '\x01';
  };
  ini.Iterate(
      [&](const CString& s) {
        out += "[S]";
        add(s);
      },
      [&](const CString& k, const CString& v) {
        add(k);
        add(v);
      });
  return out;
}

}  // namespace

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
  if (!back.Load(saved) || Dump(back) != Dump(ini)) std::abort();
  return 0;
}
