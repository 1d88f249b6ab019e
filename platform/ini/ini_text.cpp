// The INI text format: parser, writer and the check that a model has a
// faithful text form.
#include <string>

#include "platform/ini/ini_model.h"

namespace zorvplatform::ini_detail {
namespace {

std::u16string_view Trimmed(const WCHAR* begin, const WCHAR* end) {
  while (begin < end && IsWhiteSpace(*begin)) ++begin;
  while (end > begin && IsWhiteSpace(end[-1])) --end;
  return {begin, static_cast<std::size_t>(end - begin)};
}

const WCHAR* FindUnit(const WCHAR* begin, const WCHAR* end, WCHAR unit) {
  while (begin < end && *begin != unit) ++begin;
  return begin;
}

}  // namespace

bool ParseText(SectionMap& model, bool& modified, const WCHAR* text, const WCHAR* end) {
  KeyMap* current = nullptr;  // no header read yet
  std::u16string scratch;     // a line with carriage returns inside, without them
  const WCHAR* next = text;
  while (next < end) {
    const WCHAR* begin = next;
    const WCHAR* stop = FindUnit(begin, end, u'\n');
    next = stop < end ? stop + 1 : end;
    if (stop > begin && stop[-1] == u'\r') --stop;
    if (FindUnit(begin, stop, u'\r') != stop) {
      scratch.clear();
      for (const WCHAR* p = begin; p < stop; ++p)
        if (*p != u'\r') scratch += *p;
      begin = scratch.data();
      stop = begin + scratch.size();
    }
    while (begin < stop && IsWhiteSpace(*begin)) ++begin;
    if (begin == stop || *begin == u';' || *begin == u'#') continue;
    if (*begin == u'[') {
      const WCHAR* close = FindUnit(begin + 1, stop, u']');
      if (close == stop || close == begin + 1) return false;
      for (const WCHAR* p = close + 1; p < stop; ++p)
        if (!IsWhiteSpace(*p)) return false;
      bool inserted;
      auto section = FindOrInsert(model.sections, {begin + 1, static_cast<std::size_t>(close - begin - 1)}, inserted);
      if (StoreValue(section->second, {}, {}) || inserted) modified = true;
      current = &section->second;
      continue;
    }
    if (current == nullptr) continue;
    const WCHAR* equals = FindUnit(begin, stop, u'=');
    if (equals == stop) return false;
    if (StoreValue(*current, Trimmed(begin, equals), Trimmed(equals + 1, stop))) modified = true;
  }
  return true;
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
