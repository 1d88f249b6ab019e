// The INI text format: parser, writer and the check that a model has a
// faithful text form.
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/ini_lines.h"
#include "platform/ini/ini_model.h"

namespace zorvplatform::ini_detail {
namespace {

using lines::ParseLines;
using lines::ParseResult;

// Stores what the lines say into a model, as FromText does.
struct StoringVisitor {
  SectionMap& model;
  bool& modified;
  // The section chosen by the last header. It is null until Header runs, and Value dereferences
  // it.
  KeyMap* current = nullptr;

  bool Header(zorvplatform::WStringView name) {
    bool inserted;
    auto section = FindOrInsert(model.sections, name, inserted);
    // StoreValue with empty name and value puts the header's marker in place. It counts as a
    // change when the section is new or when an earlier "= v" line gave the marker a value. A
    // second "[S]" then empties it again.
    if (StoreValue(section->second, {}, {}) || inserted) modified = true;
    current = &section->second;
    return true;
  }
  bool Value(zorvplatform::WStringView key, zorvplatform::WStringView value) {
    // A repeated key overwrites the earlier value. Only a new key or a different value sets
    // `modified`.
    if (StoreValue(*current, key, value)) modified = true;
    return true;
  }
};

// Walks a model in step with the lines of a text; gives up at the first
// line that is not the model's next section or key.
struct MatchingVisitor {
  explicit MatchingVisitor(const SectionMap& m) : model(m), section(m.sections.begin()) {}

  const SectionMap& model;
  // `section` is the next section the text must name. `key` and `keyEnd` bound the keys of the
  // section being matched.
  std::map<CString, KeyMap, NoCaseLess>::const_iterator section;
  KeyMap::const_iterator key, keyEnd;
  // Set by the first header. This lets Done accept text with no headers against an empty model.
  bool started = false;

  bool Header(zorvplatform::WStringView name) {
    // A new header is allowed only after every key of the previous section has been matched.
    if (started && key != keyEnd) return false;
    // Sections must come in the map's sorted order. Text listing "[B]" before "[A]" fails even
    // though parsing it would give the same model.
    if (section == model.sections.end() || NoCaseLess::Compare(section->first.View(), name) != 0)
      return false;
    key = section->second.begin();
    keyEnd = section->second.end();
    ++section;
    started = true;
    // The header's own marker: an empty-named key with an empty value.
    if (key == keyEnd || !key->first.IsEmpty() || !key->second.IsEmpty()) return false;
    ++key;
    return true;
  }
  bool Value(zorvplatform::WStringView name, zorvplatform::WStringView value) {
    // An empty key name always fails, because a "= v" line would have changed the marker. Key
    // names match without regard to case, but values must match exactly.
    if (name.empty() || key == keyEnd || NoCaseLess::Compare(key->first.View(), name) != 0 ||
        key->second.View() != value)
      return false;
    ++key;
    return true;
  }
  // The text must cover every section and every key of the last one, not just a prefix of the
  // model.
  bool Done() const { return section == model.sections.end() && (!started || key == keyEnd); }
};

// Walks a file's text: UTF-16 at once, UTF-8 in pieces of about 256 K bytes
// that end at a line end (a line feed never stands inside a UTF-8 sequence),
// each decoded into one reused buffer.
template <typename Visitor>
ParseResult WalkFileText(const FileText& file, Visitor& visitor) {
  // The flag is declared outside the loop, so every piece's ParseLines call gets the same one.
  bool inSection = false;
  if (file.utf16)
    return ParseLines(file.text16.data(), file.text16.data() + file.text16.size(), visitor, inSection);
  constexpr std::size_t kPiece = 256 * 1024;
  std::unique_ptr<WCHAR[]> buffer;
  std::size_t capacity = 0;
  const unsigned char* p = file.text8;
  const unsigned char* end = file.text8 + file.size8;
  while (p < end) {
    // A piece runs from p to just past the first line feed at or after p + kPiece, or to the end
    // when no line feed follows. For example, with 600 KiB left and a line feed at offset 262154,
    // the piece is 262155 bytes.
    const unsigned char* stop = end;
    if (static_cast<std::size_t>(end - p) > kPiece) {
      const void* lineEnd = std::memchr(p + kPiece, '\n', static_cast<std::size_t>(end - p) - kPiece);
      if (lineEnd != nullptr) stop = static_cast<const unsigned char*>(lineEnd) + 1;
    }
    std::size_t size = static_cast<std::size_t>(stop - p);
    // Each UTF-8 byte yields at most one UTF-16 unit, so a buffer of `size` units is enough. It
    // only grows, and is reused across pieces.
    if (size > capacity) {
      buffer.reset(new WCHAR[size]);
      capacity = size;
    }
    std::size_t units = Utf8ToUtf16(p, stop, file.valid8, buffer.get());
    ParseResult result = ParseLines(buffer.get(), buffer.get() + units, visitor, inSection);
    // The walk stops at the first piece that does not parse to the end.
    if (result != ParseResult::Done) return result;
    p = stop;
  }
  return ParseResult::Done;
}

}  // namespace

bool ParseText(SectionMap& model, bool& modified, const WCHAR* text, const WCHAR* end) {
  StoringVisitor visitor{model, modified};
  bool inSection = false;
  return ParseLines(text, end, visitor, inSection) == ParseResult::Done;
}

bool TextHoldsModel(const SectionMap& model, const WCHAR* text, const WCHAR* end) {
  MatchingVisitor visitor(model);
  bool inSection = false;
  // Both a full parse and Done are required, so text that stops early or matches only part of the
  // model gives false.
  return ParseLines(text, end, visitor, inSection) == ParseResult::Done && visitor.Done();
}

bool ParseFileText(SectionMap& model, bool& modified, const FileText& file) {
  StoringVisitor visitor{model, modified};
  return WalkFileText(file, visitor) == ParseResult::Done;
}

bool FileTextHoldsModel(const SectionMap& model, const FileText& file) {
  MatchingVisitor visitor(model);
  return WalkFileText(file, visitor) == ParseResult::Done && visitor.Done();
}

// Both maps share one order, so one pass in step compares them.
bool SameContent(const SectionMap& a, const SectionMap& b) {
  // The equal sizes keep `f` from reaching the end while `a` is walked. The equal key counts below
  // do the same for `fk`.
  if (a.sections.size() != b.sections.size()) return false;
  auto f = b.sections.begin();
  for (const auto& [name, keys] : a.sections) {
    if (NoCaseLess::Compare(name.View(), f->first.View()) != 0 || keys.size() != f->second.size())
      return false;
    auto fk = f->second.begin();
    for (const auto& [key, value] : keys) {
      if (NoCaseLess::Compare(key.View(), fk->first.View()) != 0 || value.View() != fk->second.View())
        return false;
      ++fk;
    }
    ++f;
  }
  return true;
}

void AppendText(const SectionMap& model, zorvplatform::WString& out, std::size_t prefix) {
  for (const auto& [name, keys] : model.sections) {
    // A blank line separates sections once `out` holds more than its first `prefix` units.
    // FileForm passes 1 so that its leading FEFF unit does not count.
    if (out.size() > prefix) out += _T("\r\n");
    out += _T('[');
    out += name.View();
    out += _T("]\r\n");
    for (const auto& [key, value] : keys) {
      // The empty-named marker is never written, because its header already stands for it.
      if (key.IsEmpty()) continue;
      out += key.View();
      out += _T(" = ");
      out += value.View();
      out += _T("\r\n");
    }
  }
  // The closing line end is added whenever `out` grew beyond `prefix`, even with no sections. For
  // example, "keep" becomes "keep\r\n".
  if (out.size() > prefix) out += _T("\r\n");
}

namespace {

bool HasLineBreak(zorvplatform::WStringView text) {
  // The parser ends a line at a line feed and drops carriage returns, so either one would change
  // the text.
  return text.find_first_of(_T("\r\n")) != zorvplatform::WStringView::npos;
}

bool HasEdgeSpace(zorvplatform::WStringView text) {
  // The parser trims white space around keys and values, so edge space would be lost.
  return !text.empty() && (IsWhiteSpace(text.front()) || IsWhiteSpace(text.back()));
}

}  // namespace

bool HasTextForm(const SectionMap& model) {
  for (const auto& [name, keys] : model.sections) {
    auto section = name.View();
    // An empty name would give "[]", which fails to parse, and a ']' would end the header early.
    // Spaces at the edges are allowed because spaces inside the brackets are kept.
    if (section.empty() || section.find(_T(']')) != zorvplatform::WStringView::npos || HasLineBreak(section))
      return false;
    for (const auto& [keyName, valueText] : keys) {
      auto key = keyName.View();
      auto value = valueText.View();
      if (key.empty()) {
        // A marker holding a value would lose it, because AppendText skips empty keys.
        if (!value.empty()) return false;
        continue;
      }
      if (HasEdgeSpace(key) || key.find(_T('=')) != zorvplatform::WStringView::npos || HasLineBreak(key))
        return false;
      // A key starting with ';' or '#' would read as a comment, and one starting with '[' as a
      // header.
      if (key.front() == _T(';') || key.front() == _T('#') || key.front() == _T('[')) return false;
      // Values may hold '=', ';' and '#', because only a key's first '=' splits the line and
      // comment marks count only at a line's start.
      if (HasEdgeSpace(value) || HasLineBreak(value)) return false;
    }
  }
  return true;
}

}  // namespace zorvplatform::ini_detail
