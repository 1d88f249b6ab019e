// The INI model, its text form and the value operations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libplatform/ini.h"
#include "platform/ini/ini_test_util.h"
#include "tests/support/test_support.h"

using testsupport::U8;
using testsupport::W;

namespace {

using initest::Dump;

struct ParseCase {
  const char* name;
  const char16_t* text;
  bool ok;
  const char* model;
};

TEST(IniParse, Table) {
  const ParseCase cases[] = {
      {"empty text", u"", true, ""},
      {"value before header ignored, names merge", u"a=1\n[S]\nk = v\n[s]\nK=w", true, "[S]{=}{k=w}"},
      {"header then comment fails", u"[S] ; note", false, ""},
      {"spaces inside brackets kept", u"[ S ]", true, "[ S ]{=}"},
      {"empty brackets fail", u"[]", false, ""},
      {"missing bracket fails", u"[S", false, ""},
      {"text after bracket fails", u"[a]b]", false, ""},
      {"white space after bracket", u"[S] \t\x3000", true, "[S]{=}"},
      {"first = splits", u"[S]\npath = C:\\x=y ; z", true, "[S]{=}{path=C:\\x=y ; z}"},
      {"carriage returns vanish", u"[S\r]\r\nk\r=\rv\r1\r\n", true, "[S]{=}{k=v1}"},
      {"last line without line end", u"[S]\nk=v", true, "[S]{=}{k=v}"},
      {"line end adds no line", u"[S]\r\n", true, "[S]{=}"},
      {"only carriage returns at the end", u"[S]\n\r\r", true, "[S]{=}"},
      {"comments and blank lines", u"  ; c\n# c\n\n\t\n[S]\n  k  =  v  \n;x=1\n", true, "[S]{=}{k=v}"},
      {"comment marks later in a line are text", u"[S]\nk = a;b#c", true, "[S]{=}{k=a;b#c}"},
      {"quotes are text", u"[S]\nk = \"v\"", true, "[S]{=}{k=\"v\"}"},
      {"empty key takes the marker", u"[S]\n= v", true, "[S]{=v}"},
      {"header again empties the marker", u"[S]\n= v\n[S]", true, "[S]{=}"},
      {"later value wins", u"[S]\nk=1\nK=2", true, "[S]{=}{k=2}"},
      {"line without = fails after header", u"[A]\nx=1\nbad line\ny=2", false, "[A]{=}{x=1}"},
      {"line without = before header ignored", u"bad\n[S]", true, "[S]{=}"},
      {"unicode white space trimmed", u"[S]\n\x3000k\x2028=\x00A0v\x205F", true, "[S]{=}{k=v}"},
      {"order folds A-Z only", u"[b]\n[_]\n[A]\n[Z]", true, "[_]{=}[A]{=}[b]{=}[Z]{=}"},
      {"zero unit ends the text", u"[S]\0k=v", true, "[S]{=}"},
      {"bracket later on a value line", u"[S]\nk = [x]", true, "[S]{=}{k=[x]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CIniFile ini;
    ini.WriteValue(u"old", u"k", u"v");
    EXPECT_EQ(ini.FromText(c.text), c.ok);
    EXPECT_EQ(Dump(ini), c.model);
    if (c.ok) {
      EXPECT_FALSE(ini.IsModified());
    } else {
      EXPECT_EQ(ini.IsModified(), !std::string(c.model).empty());
    }
  }
}

TEST(IniParse, LongLinesAndManyValues) {
  std::u16string text = u"[S]\nk = " + std::u16string(1 << 20, u'x') + u"\n";
  for (int i = 0; i < 1000; ++i) text += u"[s" + std::u16string(1, char16_t(u'0' + i % 10)) + u"]\nk=v\n";
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(text.c_str()));
  CString value;
  ASSERT_TRUE(ini.ReadValue(u"S", u"k", value));
  EXPECT_EQ(value.GetLength(), 1 << 20);
  std::vector<const WCHAR*> sections;
  ini.QuerySections(sections);
  EXPECT_EQ(sections.size(), 11u);
}

TEST(IniText, ExactOutput) {
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(u"[B]\ny=2\n[A]\nx=1"));
  CString text;
  ini.ToText(text);
  EXPECT_EQ(U8(text), "[A]\r\nx = 1\r\n\r\n[B]\r\ny = 2\r\n\r\n");

  ASSERT_TRUE(ini.FromText(u"[S]"));
  text = u"";
  ini.ToText(text);
  EXPECT_EQ(U8(text), "[S]\r\n\r\n");
  text = u"pre";
  ini.ToText(text);
  EXPECT_EQ(U8(text), "pre\r\n[S]\r\n\r\n");

  ini.Reset();
  text = u"";
  ini.ToText(text);
  EXPECT_EQ(U8(text), "");
  // The closing line end depends only on the text being non-empty.
  text = u"keep";
  ini.ToText(text);
  EXPECT_EQ(U8(text), "keep\r\n");

  // A section without keys (or with only its marker) is a bare header.
  ini.WriteValue(u"S", u"k", u"v");
  ini.RemoveValue(u"S", u"k");
  text = u"";
  ini.ToText(text);
  EXPECT_EQ(U8(text), "[S]\r\n\r\n");
}

TEST(IniText, TextFormReadsBackOrIsRefused) {
  struct Row {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    bool faithful;
  };
  const Row rows[] = {
      {u"S", u"k", u"v", true},
      {u"S p a c e", u"k e y", u"v = a ; b # c [d]", true},
      {u" S ", u"k", u"v", true},  // spaces inside brackets survive
      {u"[S", u"k", u"", true},
      {u"S", u"", u"", true},
      {u"", u"k", u"v", false},      // would be "[]"
      {nullptr, u"k", u"v", false},  // the same
      {u"S]", u"k", u"v", false},
      {u"S\nT", u"k", u"v", false},
      {u"S", u"k=", u"v", false},
      {u"S", u";k", u"v", false},
      {u"S", u"#k", u"v", false},
      {u"S", u"[k", u"v", false},
      {u"S", u" k", u"v", false},
      {u"S", u"k", u"v ", false},
      {u"S", u"k", u"\x3000v", false},
      {u"S", u"k", u"a\rb", false},
      {u"S", u"k", u"a\nb", false},
      {u"S", u"", u"v", false},  // the marker's value is never written
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(U8(r.section == nullptr ? u"(null)" : r.section) + "/" + U8(r.key) + "/" + U8(r.value));
    CIniFile ini;
    ASSERT_TRUE(ini.WriteValue(r.section, r.key, r.value));
    EXPECT_EQ(ini.HasTextForm(), r.faithful);
    if (!r.faithful) continue;
    CString text;
    ini.ToText(text);
    CIniFile back;
    ASSERT_TRUE(back.FromText(text));
    CString value;
    ASSERT_TRUE(back.ReadValue(r.section, r.key, value));
    EXPECT_EQ(U8(value), U8(r.value));
  }
}

TEST(IniModel, WriteValueRules) {
  CIniFile ini;
  // A null value never creates anything.
  EXPECT_TRUE(ini.WriteValue(u"S", u"k", nullptr));
  EXPECT_FALSE(ini.HasSection(u"S"));
  EXPECT_FALSE(ini.IsModified());

  EXPECT_TRUE(ini.WriteValue(u"Sec", u"Key", u"1"));
  EXPECT_TRUE(ini.IsModified());
  ini.ClearModified();
  // The same value changes nothing, whatever the spelling of the names.
  EXPECT_TRUE(ini.WriteValue(u"SEC", u"key", u"1"));
  EXPECT_FALSE(ini.IsModified());
  // Values compare with case.
  EXPECT_TRUE(ini.WriteValue(u"SEC", u"KEY", u"One"));
  EXPECT_TRUE(ini.IsModified());
  EXPECT_EQ(Dump(ini), "[Sec]{Key=One}");
  ini.ClearModified();
  EXPECT_TRUE(ini.WriteValue(u"sec", u"key", u"one"));
  EXPECT_TRUE(ini.IsModified());

  // A null value empties an existing key; a null section or key is the empty name.
  ini.ClearModified();
  EXPECT_TRUE(ini.WriteValue(u"Sec", u"Key", nullptr));
  EXPECT_TRUE(ini.IsModified());
  EXPECT_TRUE(ini.WriteValue(nullptr, nullptr, u"x"));
  EXPECT_EQ(Dump(ini), "[]{=x}[Sec]{Key=}");
  CString value;
  EXPECT_TRUE(ini.ReadValue(u"", u"", value));
  EXPECT_EQ(U8(value), "x");
}

TEST(IniModel, ModifiedFlagFollowsTheTable) {
  CIniFile ini;
  EXPECT_FALSE(ini.IsModified());
  ini.WriteValue(u"S", u"k", u"v");
  EXPECT_TRUE(ini.IsModified());
  CString text;
  ini.ToText(text);
  ini.Iterate([](const CString&) {}, [](const CString&, const CString&) {});
  EXPECT_TRUE(ini.IsModified());
  ini.Reset();
  EXPECT_FALSE(ini.IsModified());
  ASSERT_TRUE(ini.FromText(u"[S]\nk=v"));
  EXPECT_FALSE(ini.IsModified());
  EXPECT_TRUE(ini.RemoveValue(u"S", u"missing"));
  EXPECT_TRUE(ini.IsModified());
  ini.ClearModified();
  EXPECT_FALSE(ini.RemoveValue(u"missing", u"k"));
  EXPECT_FALSE(ini.IsModified());
  EXPECT_TRUE(ini.RemoveValue(u"s", nullptr));
  EXPECT_TRUE(ini.IsModified());
  ini.ClearModified();
  ini.Reset();
  EXPECT_TRUE(ini.RemoveValue(nullptr, u"ignored"));
  EXPECT_TRUE(ini.IsModified());
}

TEST(IniModel, CopiesAreIndependent) {
  auto b = std::make_unique<CIniFile>();
  b->WriteValue(u"S", u"k", u"v");
  CIniFile a;
  a.WriteValue(u"old", u"x", u"y");
  a.ClearModified();
  a = *b;
  EXPECT_TRUE(a.IsModified());
  b->WriteValue(u"S", u"k", u"changed");
  b->WriteValue(u"T", u"k", u"v");
  EXPECT_EQ(Dump(a), "[S]{k=v}");
  CIniFile c(a);
  a = a;
  b.reset();
  EXPECT_EQ(Dump(a), "[S]{k=v}");
  a.Reset();
  EXPECT_EQ(Dump(c), "[S]{k=v}");
}

TEST(IniModel, IterateCallbacks) {
  CIniFile ini;
  ini.Iterate(nullptr, nullptr);  // nothing to call
  ini.WriteValue(u"S", u"k", u"v");
  EXPECT_THROW(ini.Iterate(nullptr, [](const CString&, const CString&) {}), std::bad_function_call);
  EXPECT_THROW(ini.Iterate([](const CString&) {}, nullptr), std::bad_function_call);
  EXPECT_THROW(ini.Iterate([](const CString&) { throw 7; }, [](const CString&, const CString&) {}), int);
}

TEST(IniValues, ReadQueryAndHas) {
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(u"[S]\nk = v\n[T]"));
  std::vector<const WCHAR*> keys = {u"stale"};
  ini.QueryKeys(u"s", keys);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(U8(keys[0]), "");
  EXPECT_EQ(U8(keys[1]), "k");
  ini.QueryKeys(u"missing", keys);
  EXPECT_TRUE(keys.empty());

  CString value = u"untouched";
  EXPECT_TRUE(ini.ReadValue(u"S", nullptr, value));
  EXPECT_EQ(U8(value), "");
  value = u"untouched";
  EXPECT_FALSE(ini.ReadValue(u"S", u"missing", value));
  EXPECT_FALSE(ini.ReadValue(u"missing", u"k", value));
  EXPECT_EQ(U8(value), "untouched");
  EXPECT_TRUE(ini.ReadValue(u"s", u"K", value));
  EXPECT_EQ(U8(value), "v");

  EXPECT_TRUE(ini.HasSection(u"s"));
  EXPECT_FALSE(ini.HasSection(u"U"));
  EXPECT_FALSE(ini.HasSection(nullptr));

  std::vector<const WCHAR*> sections = {u"a", u"b", u"c", u"d"};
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
  ini.WriteValue(u"S", u"k", u"v");
  ASSERT_TRUE(ini.RemoveValue(u"s", u"K"));
  EXPECT_TRUE(ini.HasSection(u"S"));
  std::vector<const WCHAR*> sections;
  ini.QuerySections(sections);
  EXPECT_EQ(sections.size(), 1u);
  std::vector<const WCHAR*> keys;
  ini.QueryKeys(u"S", keys);
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(ini.RemoveValue(u"S", nullptr));
  EXPECT_FALSE(ini.HasSection(u"S"));
}

TEST(IniValues, PointersSurviveWrites) {
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(u"[Section]\nshort = 1\nA rather long key name beyond any small buffer = 2"));
  std::vector<const WCHAR*> sections, keys;
  ini.QuerySections(sections);
  ini.QueryKeys(u"section", keys);
  for (int i = 0; i < 2000; ++i) {
    CString name;
    name.Format(u"key %d with a long name", i);
    ini.WriteValue(i % 2 ? u"SECTION" : u"other", name, name);
  }
  ini.WriteValue(u"SECTION", u"SHORT", u"changed value that is long enough to reallocate");
  EXPECT_EQ(U8(sections[0]), "Section");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(U8(keys[1]), "A rather long key name beyond any small buffer");
  EXPECT_EQ(U8(keys[2]), "short");
}

}  // namespace
