// CIniFile::FromText over any 16-bit text, with the round trip through
// ToText, and the check that compares a text with a model in step.
//
// Input: two texts of 16-bit units (little-endian), split at the first
// 0xFFFF unit; each ends at its first zero unit as FromText reads it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libplatform/ini.h"
#include "platform/ini/ini_model.h"
#include "tests/support/ini_fuzz_dump.h"

namespace {

using zorvplatform::ini_detail::SectionMap;

using testsupport::IniDump;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvplatform::WString units;
  for (std::size_t i = 0; i + 1 < size; i += 2) units += static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
  auto split = units.find(_T('\xFFFF'));
  zorvplatform::WString first = units.substr(0, split);
  zorvplatform::WString second =
      split == zorvplatform::WString::npos ? zorvplatform::WString() : units.substr(split + 1);

  // A model with a text form reads back from it unchanged.
  CIniFile model;
  model.FromText(first.c_str());
  if (model.HasTextForm()) {
    CString text;
    model.ToText(text);
    CIniFile back;
    Check(back.FromText(text));
    Check(IniDump(back) == IniDump(model));
  }

  // The step-by-step comparison claims a match only where parsing agrees,
  // and always recognises the text written from a parsed model.
  zorvplatform::WStringView a(first.c_str()), b(second.c_str());
  SectionMap parsed, other;
  bool modified = false;
  bool parsedOk = zorvplatform::ini_detail::ParseText(parsed, modified, a.data(), a.data() + a.size());
  if (zorvplatform::ini_detail::TextHoldsModel(parsed, b.data(), b.data() + b.size())) {
    Check(zorvplatform::ini_detail::ParseText(other, modified, b.data(), b.data() + b.size()));
    Check(zorvplatform::ini_detail::SameContent(parsed, other));
  }
  if (parsedOk && zorvplatform::ini_detail::HasTextForm(parsed)) {
    zorvplatform::WString text;
    zorvplatform::ini_detail::AppendText(parsed, text);
    Check(zorvplatform::ini_detail::TextHoldsModel(parsed, text.data(), text.data() + text.size()));
  }
  return 0;
}
