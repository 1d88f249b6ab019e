// The reader of version records on arbitrary images (PE and ELF), and the
// queries CVersionInfo makes of whatever record it finds.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/version/version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvplatform::version;
  MemorySource image(data, size);
  std::vector<unsigned char> block;
  if (FindVersionRecord(image, block) == ImageKind::kNone) {
    // The record's parser on its own: the input as a record.
    block.assign(data, data + size);
  }
  VersionRecord record(block);
  const unsigned char* value;
  std::size_t available, declared;
  if (record.Query(_T("\\"), value, available, declared) && available > 0) {
    volatile unsigned char last = value[available - 1];
    (void)last;
  }
  zorvplatform::WString text;
  for (const WCHAR* path :
       {_T("\\VarFileInfo\\Translation"), _T("\\StringFileInfo\\040904b0\\CompanyName"),
        _T("\\StringFileInfo\\040904B0\\BuildDate"), _T("\\\\StringFileInfo\\\\"), _T("")})
    record.QueryText(path, text);
  return 0;
}
