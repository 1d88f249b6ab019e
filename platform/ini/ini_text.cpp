// The INI text format: parser, writer and the check that a model has a
// faithful text form.
#include <string>

#include "platform/ini/ini_model.h"
#include "platform/ini/ini_parse.h"

namespace zorvplatform::ini_detail {
namespace {

// Stores what the lines say into a model, as FromText does.
struct StoringVisitor {
  SectionMap& model;
  bool& modified;
  KeyMap* current = nullptr;

  bool Header(std::u16string_view name) {
    bool inserted;
    auto section = FindOrInsert(model.sections, name, inserted);
    if (StoreValue(section->second, {}, {}) || inserted) modified = true;
    current = &section->second;
    return true;
  }
  bool Value(std::u16string_view key, std::u16string_view value) {
    if (StoreValue(*current, key, value)) modified = true;
    return true;
  }
};

// Walks a model in step with the lines of a text; gives up at the first
// line that is not the model's next section or key.
struct MatchingVisitor {
  const SectionMap& model;
  std::map<CString, KeyMap, NoCaseLess>::const_iterator section = model.sections.begin();
  KeyMap::const_iterator key, keyEnd;
  bool started = false;

  bool Header(std::u16string_view name) {
    if (started && key != keyEnd) return false;
    if (section == model.sections.end() || NoCaseLess::Compare(section->first.View(), name) != 0) return false;
    key = section->second.begin();
    keyEnd = section->second.end();
    ++section;
    started = true;
    // The header's own marker: an empty-named key with an empty value.
    if (key == keyEnd || !key->first.IsEmpty() || !key->second.IsEmpty()) return false;
    ++key;
    return true;
  }
  bool Value(std::u16string_view name, std::u16string_view value) {
    if (name.empty() || key == keyEnd || NoCaseLess::Compare(key->first.View(), name) != 0 ||
        key->second.View() != value)
      return false;
    ++key;
    return true;
  }
  bool Done() const { return section == model.sections.end() && (!started || key == keyEnd); }
};

}  // namespace

bool ParseText(SectionMap& model, bool& modified, const WCHAR* text, const WCHAR* end) {
  StoringVisitor visitor{model, modified};
  return ParseLines(text, end, visitor) == ParseResult::Done;
}

bool TextHoldsModel(const SectionMap& model, const WCHAR* text, const WCHAR* end) {
  MatchingVisitor visitor{model};
  return ParseLines(text, end, visitor) == ParseResult::Done && visitor.Done();
}

void AppendText(const SectionMap& model, std::u16string& out, std::size_t prefix) {
  for (const auto& [name, keys] : model.sections) {
    if (out.size() > prefix) out += u"\r\n";
    out += u'[';
    out += name.View();
    out += u"]\r\n";
    for (const auto& [key, value] : keys) {
      if (key.IsEmpty()) continue;
      out += key.View();
      out += u" = ";
      out += value.View();
      out += u"\r\n";
    }
  }
  if (out.size() > prefix) out += u"\r\n";
}

namespace {

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

bool HasEdgeSpace(std::u16string_view text) {
  return !text.empty() && (IsWhiteSpace(text.front()) || IsWhiteSpace(text.back()));
}

}  // namespace

bool HasTextForm(const SectionMap& model) {
  for (const auto& [name, keys] : model.sections) {
    auto section = name.View();
    if (section.empty() || section.find(u']') != std::u16string_view::npos || HasLineBreak(section)) return false;
    for (const auto& [keyName, valueText] : keys) {
      auto key = keyName.View();
      auto value = valueText.View();
      if (key.empty()) {
        if (!value.empty()) return false;
        continue;
      }
      if (HasEdgeSpace(key) || key.find(u'=') != std::u16string_view::npos || HasLineBreak(key)) return false;
      if (key.front() == u';' || key.front() == u'#' || key.front() == u'[') return false;
      if (HasEdgeSpace(value) || HasLineBreak(value)) return false;
    }
  }
  return true;
}

}  // namespace zorvplatform::ini_detail
