// The INI model, its text form and the value operations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libplatform/ini.h"
#include "tests/support/ini_support.h"
#include "tests/support/test_support.h"

using testsupport::U8;

namespace {

using initest::Dump;

struct ParseCase {
  const char* name;
  const WCHAR* text;
  bool ok;
  const char* model;
};

// Each case starts from a model that holds a section "old", and no expected model contains it, so
// FromText empties the model before parsing whether it then succeeds or fails.
TEST(IniParse, Table) {
  // In `model` each section prints as its bracketed name followed by one {key=value} per key, so
  // "{=}" is the empty-named marker key that a header stores. A failing case keeps what was stored
  // before the bad line.
  const ParseCase cases[] = {
      {"empty text", _T(""), true, ""},
      {"value before header ignored, names merge", _T("a=1\n[S]\nk = v\n[s]\nK=w"), true, "[S]{=}{k=w}"},
      {"header then comment fails", _T("[S] ; note"), false, ""},
      {"spaces inside brackets kept", _T("[ S ]"), true, "[ S ]{=}"},
      {"empty brackets fail", _T("[]"), false, ""},
      {"missing bracket fails", _T("[S"), false, ""},
      {"text after bracket fails", _T("[a]b]"), false, ""},
      {"white space after bracket", _T("[S] \t\x3000"), true, "[S]{=}"},
      {"first = splits", _T("[S]\npath = C:\\x=y ; z"), true, "[S]{=}{path=C:\\x=y ; z}"},
      {"carriage returns vanish", _T("[S\r]\r\nk\r=\rv\r1\r\n"), true, "[S]{=}{k=v1}"},
      {"last line without line end", _T("[S]\nk=v"), true, "[S]{=}{k=v}"},
      {"line end adds no line", _T("[S]\r\n"), true, "[S]{=}"},
      {"only carriage returns at the end", _T("[S]\n\r\r"), true, "[S]{=}"},
      {"comments and blank lines", _T("  ; c\n# c\n\n\t\n[S]\n  k  =  v  \n;x=1\n"), true, "[S]{=}{k=v}"},
      {"comment marks later in a line are text", _T("[S]\nk = a;b#c"), true, "[S]{=}{k=a;b#c}"},
      {"quotes are text", _T("[S]\nk = \"v\""), true, "[S]{=}{k=\"v\"}"},
      {"empty key takes the marker", _T("[S]\n= v"), true, "[S]{=v}"},
      {"header again empties the marker", _T("[S]\n= v\n[S]"), true, "[S]{=}"},
      {"later value wins", _T("[S]\nk=1\nK=2"), true, "[S]{=}{k=2}"},
      {"line without = fails after header", _T("[A]\nx=1\nbad line\ny=2"), false, "[A]{=}{x=1}"},
      {"line without = before header ignored", _T("bad\n[S]"), true, "[S]{=}"},
      {"unicode white space trimmed", _T("[S]\n\x3000k\x2028=\x00A0v\x205F"), true, "[S]{=}{k=v}"},
      {"order folds A-Z only", _T("[b]\n[_]\n[A]\n[Z]"), true, "[_]{=}[A]{=}[b]{=}[Z]{=}"},
      {"zero unit ends the text", _T("[S]\0k=v"), true, "[S]{=}"},
      {"bracket later on a value line", _T("[S]\nk = [x]"), true, "[S]{=}{k=[x]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CIniFile ini;
    // The seeded write leaves the model modified, so the flag checks below also show that FromText
    // resets the flag.
    ini.WriteValue(_T("old"), _T("k"), _T("v"));
    EXPECT_EQ(ini.FromText(c.text), c.ok);
    EXPECT_EQ(Dump(ini), c.model);
    // After a success the flag is clear. After a failure it is set only when the lines before the
    // bad one stored something. For example "[A]\nx=1\nbad line" leaves "[A]{=}{x=1}" and the flag
    // set, while "[]" leaves an empty model and the flag clear.
    if (c.ok) {
      EXPECT_FALSE(ini.IsModified());
    } else {
      EXPECT_EQ(ini.IsModified(), !std::string(c.model).empty());
    }
  }
}

TEST(IniParse, LongLinesAndManyValues) {
  // One value line of 1 << 20 = 1048576 units checks that a long line is kept whole.
  zorvplatform::WString text = _T("[S]\nk = ") + zorvplatform::WString(1 << 20, _T('x')) + _T("\n");
  for (int i = 0; i < 1000; ++i)
    text += _T("[s") + zorvplatform::WString(1, WCHAR(_T('0') + i % 10)) + _T("]\nk=v\n");
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(text.c_str()));
  CString value;
  ASSERT_TRUE(ini.ReadValue(_T("S"), _T("k"), value));
  EXPECT_EQ(value.GetLength(), 1 << 20);
  std::vector<const WCHAR*> sections;
  ini.QuerySections(sections);
  // Eleven sections: S, which sorts before "s0" because it is the shorter of two equal prefixes,
  // plus s0 to s9.
  EXPECT_EQ(sections.size(), 11u);
}

TEST(IniText, ExactOutput) {
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(_T("[B]\ny=2\n[A]\nx=1")));
  CString text;
  ini.ToText(text);
  // Sections come out sorted, so A comes before B although the text listed B first. Each key is
  // written as "key = value" with CR LF, and each section ends with a blank line.
  EXPECT_EQ(U8(text), "[A]\r\nx = 1\r\n\r\n[B]\r\ny = 2\r\n\r\n");

  ASSERT_TRUE(ini.FromText(_T("[S]")));
  text = _T("");
  ini.ToText(text);
  EXPECT_EQ(U8(text), "[S]\r\n\r\n");
  // ToText appends to the text it is given. A non-empty start gets a line end before the first
  // header.
  text = _T("pre");
  ini.ToText(text);
  EXPECT_EQ(U8(text), "pre\r\n[S]\r\n\r\n");

  ini.Reset();
  text = _T("");
  ini.ToText(text);
  EXPECT_EQ(U8(text), "");
  // The closing line end depends only on the text being non-empty.
  text = _T("keep");
  // An empty model still adds the closing line end, because "keep" already makes the text
  // non-empty.
  ini.ToText(text);
  EXPECT_EQ(U8(text), "keep\r\n");

  // A section without keys (or with only its marker) is a bare header.
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  // Removing the only key leaves the section in the model, and it is written as a bare header.
  ini.RemoveValue(_T("S"), _T("k"));
  text = _T("");
  ini.ToText(text);
  EXPECT_EQ(U8(text), "[S]\r\n\r\n");
}

TEST(IniText, TextFormReadsBackOrIsRefused) {
  struct Row {
    const WCHAR* section;
    const WCHAR* key;
    const WCHAR* value;
    bool faithful;
  };
  // Refused rows contain something the parser would read differently. A ']' ends a header early. A
  // '=' in a key splits it there. A leading ';', '#' or '[' starts a comment or a header. Edge
  // white space, Unicode white space included, is trimmed, and a line break splits the line. "[S"
  // passes because only ']' is refused in a section name.
  const Row rows[] = {
      {_T("S"), _T("k"), _T("v"), true},
      {_T("S p a c e"), _T("k e y"), _T("v = a ; b # c [d]"), true},
      {_T(" S "), _T("k"), _T("v"), true},  // spaces inside brackets survive
      {_T("[S"), _T("k"), _T(""), true},
      {_T("S"), _T(""), _T(""), true},
      {_T(""), _T("k"), _T("v"), false},   // would be "[]"
      {nullptr, _T("k"), _T("v"), false},  // the same
      {_T("S]"), _T("k"), _T("v"), false},
      {_T("S\nT"), _T("k"), _T("v"), false},
      {_T("S"), _T("k="), _T("v"), false},
      {_T("S"), _T(";k"), _T("v"), false},
      {_T("S"), _T("#k"), _T("v"), false},
      {_T("S"), _T("[k"), _T("v"), false},
      {_T("S"), _T(" k"), _T("v"), false},
      {_T("S"), _T("k"), _T("v "), false},
      {_T("S"), _T("k"), _T("\x3000v"), false},
      {_T("S"), _T("k"), _T("a\rb"), false},
      {_T("S"), _T("k"), _T("a\nb"), false},
      {_T("S"), _T(""), _T("v"), false},  // the marker's value is never written
  };
  for (const auto& r : rows) {
    // A null section is labelled "(null)" in the trace.
    SCOPED_TRACE(U8(r.section == nullptr ? _T("(null)") : r.section) + "/" + U8(r.key) + "/" + U8(r.value));
    CIniFile ini;
    // WriteValue accepts every row, so the model can hold names that have no faithful text. Only
    // HasTextForm reports that.
    ASSERT_TRUE(ini.WriteValue(r.section, r.key, r.value));
    EXPECT_EQ(ini.HasTextForm(), r.faithful);
    if (!r.faithful) continue;
    CString text;
    ini.ToText(text);
    CIniFile back;
    ASSERT_TRUE(back.FromText(text));
    CString value;
    // For the row with an empty key, this reads back the section's marker, whose value is empty.
    ASSERT_TRUE(back.ReadValue(r.section, r.key, value));
    EXPECT_EQ(U8(value), U8(r.value));
  }
}

TEST(IniModel, WriteValueRules) {
  CIniFile ini;
  // A null value never creates anything.
  EXPECT_TRUE(ini.WriteValue(_T("S"), _T("k"), nullptr));
  EXPECT_FALSE(ini.HasSection(_T("S")));
  EXPECT_FALSE(ini.IsModified());

  EXPECT_TRUE(ini.WriteValue(_T("Sec"), _T("Key"), _T("1")));
  EXPECT_TRUE(ini.IsModified());
  ini.ClearModified();
  // The same value changes nothing, whatever the spelling of the names.
  EXPECT_TRUE(ini.WriteValue(_T("SEC"), _T("key"), _T("1")));
  EXPECT_FALSE(ini.IsModified());
  // Values compare with case.
  EXPECT_TRUE(ini.WriteValue(_T("SEC"), _T("KEY"), _T("One")));
  EXPECT_TRUE(ini.IsModified());
  // The first spelling of the names is kept. No "{=}" marker appears, because only a parsed header
  // adds one, not WriteValue.
  EXPECT_EQ(Dump(ini), "[Sec]{Key=One}");
  ini.ClearModified();
  EXPECT_TRUE(ini.WriteValue(_T("sec"), _T("key"), _T("one")));
  EXPECT_TRUE(ini.IsModified());

  // A null value empties an existing key; a null section or key is the empty name.
  ini.ClearModified();
  // Emptying an existing key's value counts as a change.
  EXPECT_TRUE(ini.WriteValue(_T("Sec"), _T("Key"), nullptr));
  EXPECT_TRUE(ini.IsModified());
  EXPECT_TRUE(ini.WriteValue(nullptr, nullptr, _T("x")));
  // The empty section name sorts first because it is shorter than every other name.
  EXPECT_EQ(Dump(ini), "[]{=x}[Sec]{Key=}");
  CString value;
  EXPECT_TRUE(ini.ReadValue(_T(""), _T(""), value));
  EXPECT_EQ(U8(value), "x");
}

TEST(IniModel, ModifiedFlagFollowsTheTable) {
  CIniFile ini;
  EXPECT_FALSE(ini.IsModified());
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  EXPECT_TRUE(ini.IsModified());
  CString text;
  ini.ToText(text);
  // Neither ToText nor Iterate changes the flag.
  ini.Iterate([](const CString&) {}, [](const CString&, const CString&) {});
  EXPECT_TRUE(ini.IsModified());
  ini.Reset();
  EXPECT_FALSE(ini.IsModified());
  ASSERT_TRUE(ini.FromText(_T("[S]\nk=v")));
  EXPECT_FALSE(ini.IsModified());
  // Removing an absent key from an existing section returns true and sets the flag.
  EXPECT_TRUE(ini.RemoveValue(_T("S"), _T("missing")));
  EXPECT_TRUE(ini.IsModified());
  ini.ClearModified();
  // A missing section gives false and leaves the flag as it was.
  EXPECT_FALSE(ini.RemoveValue(_T("missing"), _T("k")));
  EXPECT_FALSE(ini.IsModified());
  // A null key removes the whole section, found here without regard to case.
  EXPECT_TRUE(ini.RemoveValue(_T("s"), nullptr));
  EXPECT_TRUE(ini.IsModified());
  ini.ClearModified();
  ini.Reset();
  // After Reset, a null section still returns true and sets the flag.
  EXPECT_TRUE(ini.RemoveValue(nullptr, _T("ignored")));
  EXPECT_TRUE(ini.IsModified());
}

TEST(IniModel, CopiesAreIndependent) {
  auto b = std::make_unique<CIniFile>();
  b->WriteValue(_T("S"), _T("k"), _T("v"));
  CIniFile a;
  a.WriteValue(_T("old"), _T("x"), _T("y"));
  a.ClearModified();
  // The assignment takes b's set modified flag along with its content.
  a = *b;
  EXPECT_TRUE(a.IsModified());
  // Later writes to b do not reach a.
  b->WriteValue(_T("S"), _T("k"), _T("changed"));
  b->WriteValue(_T("T"), _T("k"), _T("v"));
  EXPECT_EQ(Dump(a), "[S]{k=v}");
  CIniFile c(a);
  // Self-assignment keeps the content, and a stays whole after b is destroyed.
  a = a;
  b.reset();
  EXPECT_EQ(Dump(a), "[S]{k=v}");
  a.Reset();
  EXPECT_EQ(Dump(c), "[S]{k=v}");
}

TEST(IniModel, IterateCallbacks) {
  CIniFile ini;
  // The model is empty, so neither callback is called and null ones are allowed.
  ini.Iterate(nullptr, nullptr);  // nothing to call
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  // With one section and one key, a null std::function for either callback is called and throws.
  EXPECT_THROW(ini.Iterate(nullptr, [](const CString&, const CString&) {}), std::bad_function_call);
  EXPECT_THROW(ini.Iterate([](const CString&) {}, nullptr), std::bad_function_call);
  // An exception thrown by a callback comes out of Iterate unchanged.
  EXPECT_THROW(ini.Iterate([](const CString&) { throw 7; }, [](const CString&, const CString&) {}), int);
}

TEST(IniValues, ReadQueryAndHas) {
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(_T("[S]\nk = v\n[T]")));
  // The stale entry shows that QueryKeys replaces the vector's contents.
  std::vector<const WCHAR*> keys = {_T("stale")};
  ini.QueryKeys(_T("s"), keys);
  ASSERT_EQ(keys.size(), 2u);
  // The header's marker is a key with an empty name, and it sorts first.
  EXPECT_EQ(U8(keys[0]), "");
  EXPECT_EQ(U8(keys[1]), "k");
  // A missing section leaves the vector empty.
  ini.QueryKeys(_T("missing"), keys);
  EXPECT_TRUE(keys.empty());

  CString value = _T("untouched");
  // A null key reads the section's marker.
  EXPECT_TRUE(ini.ReadValue(_T("S"), nullptr, value));
  EXPECT_EQ(U8(value), "");
  value = _T("untouched");
  EXPECT_FALSE(ini.ReadValue(_T("S"), _T("missing"), value));
  EXPECT_FALSE(ini.ReadValue(_T("missing"), _T("k"), value));
  // A failed read leaves `value` untouched.
  EXPECT_EQ(U8(value), "untouched");
  EXPECT_TRUE(ini.ReadValue(_T("s"), _T("K"), value));
  EXPECT_EQ(U8(value), "v");

  EXPECT_TRUE(ini.HasSection(_T("s")));
  EXPECT_FALSE(ini.HasSection(_T("U")));
  EXPECT_FALSE(ini.HasSection(nullptr));

  // The four stale entries are replaced by the two sections.
  std::vector<const WCHAR*> sections = {_T("a"), _T("b"), _T("c"), _T("d")};
  ini.QuerySections(sections);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(U8(sections[0]), "S");
  EXPECT_EQ(U8(sections[1]), "T");
  ini.Reset();
  ini.QuerySections(sections);
  EXPECT_TRUE(sections.empty());
}

TEST(IniValues, RemoveKeepsEmptySections) {
  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  ASSERT_TRUE(ini.RemoveValue(_T("s"), _T("K")));
  EXPECT_TRUE(ini.HasSection(_T("S")));
  std::vector<const WCHAR*> sections;
  ini.QuerySections(sections);
  EXPECT_EQ(sections.size(), 1u);
  std::vector<const WCHAR*> keys;
  ini.QueryKeys(_T("S"), keys);
  // A section created by WriteValue has no marker, so no keys remain.
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(ini.RemoveValue(_T("S"), nullptr));
  EXPECT_FALSE(ini.HasSection(_T("S")));
}

TEST(IniValues, PointersSurviveWrites) {
  CIniFile ini;
  // The returned pointers point at names held in the model. Map nodes stay in place when others
  // are inserted, and storing a value assigns only the value, never the name.
  ASSERT_TRUE(ini.FromText(_T("[Section]\nshort = 1\nA rather long key name beyond any small buffer = 2")));
  std::vector<const WCHAR*> sections, keys;
  ini.QuerySections(sections);
  ini.QueryKeys(_T("section"), keys);
  // 2000 writes, with the odd ones going into the same section under another spelling.
  for (int i = 0; i < 2000; ++i) {
    CString name;
    name.Format(_T("key %d with a long name"), i);
    ini.WriteValue(i % 2 ? _T("SECTION") : _T("other"), name, name);
  }
  // Changing the value of "short" through another spelling keeps its name as first written.
  ini.WriteValue(_T("SECTION"), _T("SHORT"), _T("changed value that is long enough to reallocate"));
  EXPECT_EQ(U8(sections[0]), "Section");
  // Three keys were captured before the writes: the empty marker, then "A rather long …", then
  // "short", in case-folded order.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(U8(keys[1]), "A rather long key name beyond any small buffer");
  EXPECT_EQ(U8(keys[2]), "short");
}

}  // namespace
