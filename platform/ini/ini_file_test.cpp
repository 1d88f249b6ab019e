// Loading and saving INI files: encodings, compare-before-write, the safe
// replacement, sharing between processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "libplatform/ini.h"
#include "platform/ini/ini_sharing.h"
#include "tests/support/ini_support.h"
#include "tests/support/memory_file.h"
#include "tests/support/process_support.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using initest::Dump;
using initest::Utf16Le;
using testsupport::Hex;
using testsupport::MemoryFile;
using testsupport::TempDir;
using testsupport::W;

namespace {

// The UTF-16LE byte-order mark, which saves in these tests write before their text.
const std::string kBom16 = "\xFF\xFE";

// Gives the error code of a CException that body throws, or 0 when it returns normally; other
// exceptions pass through.
int ErrorCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const zorvplatform::CException& e) {
    return e.GetErrorCode();
  }
  return 0;
}

// Names of the entries of a folder.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Sorted so that tests can compare against a fixed list whatever order the folder gives its
  // entries in.
  std::sort(names.begin(), names.end());
  return names;
}

// One text in seven byte forms must load to one model. Loaded sections show an extra {=} entry
// that a model built only by WriteValue lacks.
TEST(IniLoad, EveryEncodingGivesTheSameModel) {
  const zorvplatform::WString text = _T("[Sect\x00E9]\r\nk\x20AC = v\xD83D\xDE00\r\nx=1\r\n");
  const std::string utf8 = "[Sect\xC3\xA9]\r\nk\xE2\x82\xAC = v\xF0\x9F\x98\x80\r\nx=1\r\n";
  const std::string expected = "[Sect\xC3\xA9]{=}{k\xE2\x82\xAC=v\xF0\x9F\x98\x80}{x=1}";
  const struct {
    const char* name;
    std::string bytes;
  } forms[] = {
      {"UTF-16LE with mark", kBom16 + Utf16Le(text)},
      {"UTF-16LE without mark", Utf16Le(text)},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 without mark", utf8},
      {"UTF-16LE with an odd final byte", kBom16 + Utf16Le(text) + ";"},
      {"UTF-8 up to a zero byte", utf8 + std::string(1, '\0') + "[T]"},
      {"UTF-16LE up to a zero unit", Utf16Le(text) + std::string(2, '\0') + Utf16Le(_T("[T]"))},
  };
  TempDir dir;
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    MemoryFile file(f.bytes);
    CIniFile ini;
    // The value written before loading must not survive: Load replaces the model rather than
    // merging into it.
    ini.WriteValue(_T("old"), _T("k"), _T("v"));
    ASSERT_TRUE(ini.Load(file));
    EXPECT_EQ(Dump(ini), expected);
    EXPECT_FALSE(ini.IsModified());
    // Loading leaves the stream at position 0.
    EXPECT_EQ(file.GetPosition(), 0u);

    dir.WriteFile("f.ini", f.bytes);
    CIniFile byPath;
    ASSERT_TRUE(byPath.Load(dir.WPath("f.ini")));
    EXPECT_EQ(Dump(byPath), expected);
  }
}

TEST(IniLoad, OddAndBrokenBytes) {
  const struct {
    const char* name;
    std::string bytes;
    bool ok;
    std::string model;
  } rows[] = {
      {"empty file", "", true, ""},
      {"first byte zero", std::string("\0[S]\nk=v", 8), true, ""},
      {"one byte", "x", true, ""},
      {"mark only", kBom16, true, ""},
      {"malformed UTF-8 keeps ASCII", "[S]\nk=\xC3\xA9\xFF!", true,
       "[S]{=}{k=??"
       "?!}"},
      {"lead byte at the end", "[S]\nk=abc\xC3", true, "[S]{=}{k=abc?}"},
      // Loosely shaped but invalid forms are repaired too, not cut off.
      {"encoded surrogate", "[S]\nk=\xED\xA0\x80\nj=2", true, "[S]{=}{j=2}{k=???}"},
      {"overlong form", "[S]\nk=\xE0\x80\x80\nj=2", true, "[S]{=}{j=2}{k=???}"},
      {"above U+10FFFF", "[S]\nk=\xF4\x90\x80\x80\nj=2", true, "[S]{=}{j=2}{k=????}"},
      {"parse failure keeps earlier lines", "[S]\nk=v\nbad", false, "[S]{=}{k=v}"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    MemoryFile file(r.bytes);
    CIniFile ini;
    EXPECT_EQ(ini.Load(file), r.ok);
    EXPECT_EQ(Dump(ini), r.model);
  }
}

// These loads fail before any parsing, so the model written before them stays with its modified
// flag, unlike a parse failure, which replaces the model.
TEST(IniLoad, RefusedBeforeParsingLeavesTheModel) {
  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  MemoryFile bigEndian(std::string("\xFE\xFF\0[\0S\0]", 8));
  EXPECT_FALSE(ini.Load(bigEndian));
  MemoryFile shortRead("[T]\nk=v\n");
  shortRead.LimitReads(3);
  EXPECT_FALSE(ini.Load(shortRead));
  EXPECT_FALSE(ini.Load(_T("/nonexistent/folder/x.ini")));
  TempDir dir;
  EXPECT_FALSE(ini.Load(W(dir.path())));  // a folder
  EXPECT_EQ(Dump(ini), "[S]{k=v}");
  EXPECT_TRUE(ini.IsModified());
}

// A lone low surrogate U+DC00 is kept through a load and a save. The saved form shows the layout
// Save writes: keys in order (j before k), key = value with spaces, CR LF, and an empty line after
// each section.
TEST(IniLoad, LoneSurrogateSurvivesARoundTrip) {
  TempDir dir;
  dir.WriteFile("f.ini", kBom16 + Utf16Le(_T("[S]\r\nk = a\xDC00z\r\n")));
  CIniFile ini;
  ASSERT_TRUE(ini.Load(dir.WPath("f.ini")));
  ini.WriteValue(_T("S"), _T("j"), _T("1"));
  ASSERT_TRUE(ini.Save(dir.WPath("f.ini")));
  EXPECT_EQ(Hex(dir.ReadFile("f.ini")), Hex(kBom16 + Utf16Le(_T("[S]\r\nj = 1\r\nk = a\xDC00z\r\n\r\n"))));
}

// Saving into an open stream replaces its whole content, even when the old bytes are longer, and
// puts sections and keys in order, A before B and n before x.
TEST(IniSave, OpenFileGetsMarkAndText) {
  CIniFile ini;
  ASSERT_TRUE(ini.FromText(_T("[B]\ny=2\n[A]\nx=\x00E9")));
  ini.WriteValue(_T("A"), _T("n"), _T("1"));
  MemoryFile file("old content that is longer than the new one ..............................");
  ASSERT_TRUE(ini.Save(file));
  EXPECT_EQ(Hex(file.bytes()),
            Hex(kBom16 + Utf16Le(_T("[A]\r\nn = 1\r\nx = \x00E9\r\n\r\n[B]\r\ny = 2\r\n\r\n"))));
  EXPECT_TRUE(ini.IsModified());  // saving into an open file leaves the flag

  CIniFile empty;
  ASSERT_TRUE(empty.Save(file));
  // An empty model still writes the mark into a stream.
  EXPECT_EQ(Hex(file.bytes()), Hex(kBom16));

  MemoryFile failing("keep");
  failing.FailWrites();
  // A stream that fails to write makes Save throw a CException whose code is -3.
  EXPECT_EQ(ErrorCodeOf([&] { ini.Save(failing); }), -3);

  // A model without a faithful text form is refused before anything happens.
  CIniFile bad;
  // A trailing space would be lost when the text is read back, so the value has no faithful text
  // form.
  bad.WriteValue(_T("S"), _T("k"), _T("trailing "));
  MemoryFile untouched("keep");
  EXPECT_FALSE(bad.Save(untouched));
  EXPECT_EQ(untouched.bytes(), "keep");
}

// Helpers for the one file f.ini in a fresh folder for each test.
class IniSavePath : public ::testing::Test {
 protected:
  std::string Bytes() const { return dir_.ReadFile("f.ini"); }
  fs::file_time_type Stamp() const { return fs::last_write_time(dir_.Path("f.ini")); }
  // Puts the file's modification time in the past, so that any write shows.
  void Age() const {
    // A day back, so a later write shows as a changed stamp.
    fs::last_write_time(dir_.Path("f.ini"), fs::file_time_type::clock::now() - std::chrono::hours(24));
  }
  CString Path() const { return dir_.WPath("f.ini"); }

  TempDir dir_;
};

// Save must write nothing when the file loads to the same names and values as the model, though it
// still clears the modified flag.
TEST_F(IniSavePath, UnchangedModelLeavesBytesAndTime) {
  // Spelling and line layout of the file stay, since nothing is written.
  const std::string original = "; comment\r\n[Sect]\r\nKey=1\r\n[other]\r\n x = y \r\n";
  dir_.WriteFile("f.ini", original);
  Age();
  auto stamp = Stamp();
  CIniFile ini;
  ASSERT_TRUE(ini.Load(Path()));
  // The first write matches the file and changes nothing; the second sets 2 and the third goes
  // back to 1, so the model ends equal to the file while its flag is set.
  ini.WriteValue(_T("SECT"), _T("KEY"), _T("1"));
  ini.WriteValue(_T("sect"), _T("key"), _T("2"));
  ini.WriteValue(_T("sect"), _T("key"), _T("1"));
  ASSERT_TRUE(ini.IsModified());
  ASSERT_TRUE(ini.Save(Path()));
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(Bytes(), original);
  EXPECT_EQ(Stamp(), stamp);

  // Nor is a file whose lines are out of order, repeat names or overwrite
  // values: only names and final values count.
  const std::string shuffled = "[other]\nx=0\n[SECT]\nkey=1\n[Other]\nX = y\n";
  dir_.WriteFile("f.ini", shuffled);
  Age();
  auto shuffledStamp = Stamp();
  ASSERT_TRUE(ini.Save(Path()));
  EXPECT_EQ(Bytes(), shuffled);
  EXPECT_EQ(Stamp(), shuffledStamp);
  // The original bytes and stamp are put back for the check below.
  dir_.WriteFile("f.ini", original);
  fs::last_write_time(dir_.Path("f.ini"), stamp);

  // Another spelling of the names alone is no change either.
  CIniFile spelled;
  // Built by FromText, so this model is parsed like a loaded one; only the case of its names
  // differs from the file.
  spelled.FromText(_T("[SECT]\nKEY=1\n[OTHER]\nX=y"));
  ASSERT_TRUE(spelled.Save(Path()));
  EXPECT_EQ(Bytes(), original);
  EXPECT_EQ(Stamp(), stamp);
}

// Each row saves a first model as the file, then a second model over it, which must write (the
// stamp changes). Where the second model only changes values or adds names, the rows expect the
// file's spelling of existing names to stay; where the file holds a section or key the model
// lacks, those are dropped and the model's spelling is written.
TEST_F(IniSavePath, WhatGetsWritten) {
  const struct {
    const char* name;
    const WCHAR* file;
    const WCHAR* model;
    bool fromText;  // the model parsed (with markers) rather than written
    zorvplatform::WString expected;
    const WCHAR* emptied = nullptr;  // a model section whose keys are all removed
  } rows[] = {
      {"value changed: file spelling, model values", _T("[Sect]\nKey=1\nother=2"),
       _T("[SECT]\nKEY=9\nOTHER=2"), true, _T("[Sect]\r\nKey = 9\r\nother = 2\r\n\r\n")},
      {"new key added under file spelling", _T("[Sect]\nKey=1"), _T("[SECT]\nKEY=1\nnew=2"), true,
       _T("[Sect]\r\nKey = 1\r\nnew = 2\r\n\r\n")},
      {"file section the model lacks", _T("[A]\nx=1\n[C]\nz=3"), _T("[a]\nx=1\n[B]\ny=2"), true,
       _T("[a]\r\nx = 1\r\n\r\n[B]\r\ny = 2\r\n\r\n")},
      {"keyless model section, file section the model lacks", _T("[A]\nx=1\n[C]\nz=3"), _T("[A]\nx=1\n[B]"),
       true, _T("[A]\r\nx = 1\r\n\r\n[B]\r\n\r\n"), _T("B")},
      {"file key the model lacks", _T("[S]\nk=1\nj=2"), _T("[s]\nK=1"), true, _T("[s]\r\nK = 1\r\n\r\n")},
      {"written model lacks markers", _T("[S]\nk=1"), _T("[S]\nk=1"), false, _T("[S]\r\nk = 1\r\n\r\n")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CIniFile file;
    file.FromText(r.file);
    ASSERT_TRUE(file.Save(Path()));
    Age();
    auto stamp = Stamp();
    CIniFile ini;
    ASSERT_TRUE(ini.FromText(r.model));
    // Rebuilds the model with WriteValue, skipping the empty-named key, so the copy is not in
    // parsed form; assignment then replaces the parsed model.
    if (!r.fromText) {
      CIniFile built;
      std::vector<const WCHAR*> sections, keys;
      ini.QuerySections(sections);
      for (auto s : sections) {
        ini.QueryKeys(s, keys);
        for (auto k : keys) {
          CString v;
          ini.ReadValue(s, k, v);
          if (*k != 0) built.WriteValue(s, k, v);
        }
      }
      ini = built;
    }
    // Removing the empty-named key leaves section B without keys; it is still written as a header
    // and an empty line.
    if (r.emptied != nullptr) ini.RemoveValue(r.emptied, _T(""));
    ASSERT_TRUE(ini.Save(Path()));
    EXPECT_EQ(Hex(Bytes()), Hex(kBom16 + Utf16Le(r.expected)));
    EXPECT_NE(Stamp(), stamp);
  }
}

TEST_F(IniSavePath, EmptyModelAndNewFiles) {
  CIniFile empty;
  ASSERT_TRUE(empty.Save(Path()));
  // No file existed, so Save creates one with no bytes at all, not even a mark, while an existing
  // file that must change gets the mark alone.
  EXPECT_EQ(Bytes(), "");  // created, nothing to write
  dir_.WriteFile("f.ini", "[S]\nk=v\n");
  ASSERT_TRUE(empty.Save(Path()));
  EXPECT_EQ(Hex(Bytes()), Hex(kBom16));

  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  ASSERT_TRUE(ini.Save(dir_.WPath("new.ini")));
  EXPECT_FALSE(ini.IsModified());
  CIniFile back;
  ASSERT_TRUE(back.Load(dir_.WPath("new.ini")));
  EXPECT_EQ(Dump(back), "[S]{=}{k=v}");
  // A save into a missing folder fails and leaves nothing behind, which the entry list checks.
  EXPECT_FALSE(ini.Save(_T("/nonexistent/folder/x.ini")));
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"f.ini", "new.ini"}));
}

// A file that fails to load, through a bad line or a big-endian mark, is not overwritten: Save
// returns false and the model keeps its modified flag.
TEST_F(IniSavePath, FilesThatDoNotLoadAreLeftAlone) {
  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("v"));
  for (const std::string& bytes : {std::string("[S]\nbroken line\n"), std::string("\xFE\xFF\0[\0S\0]", 8)}) {
    dir_.WriteFile("f.ini", bytes);
    EXPECT_FALSE(ini.Save(Path()));
    EXPECT_EQ(Bytes(), bytes);
    EXPECT_TRUE(ini.IsModified());
  }
  // A model without a faithful text form is refused, and no file is made.
  CIniFile bad;
  // A line break inside a value has no faithful text form, so Save refuses before bad.ini is
  // created.
  bad.WriteValue(_T("S"), _T("k"), _T("line\nbreak"));
  EXPECT_FALSE(bad.Save(dir_.WPath("bad.ini")));
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"f.ini"});
}

// Saving through a link keeps the link and writes its target, whose permissions 0640 stay.
TEST_F(IniSavePath, ReplacementKeepsPermissionsAndLinks) {
  dir_.WriteFile("f.ini", "[S]\nk=1\n");
  fs::permissions(dir_.Path("f.ini"), fs::perms(0640));
  MAKE_SYMLINK_OR_SKIP("f.ini", dir_.Path("link.ini"));
  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("2"));
  ASSERT_TRUE(ini.Save(dir_.WPath("link.ini")));
  EXPECT_TRUE(fs::is_symlink(dir_.Path("link.ini")));
  EXPECT_EQ(fs::status(dir_.Path("f.ini")).permissions(), fs::perms(0640));
  CIniFile back;
  ASSERT_TRUE(back.Load(Path()));
  EXPECT_EQ(Dump(back), "[S]{=}{k=2}");
  // A link to a file that is not there yet: the file is made where it points.
  MAKE_SYMLINK_OR_SKIP("later.ini", dir_.Path("ahead.ini"));
  ASSERT_TRUE(ini.Save(dir_.WPath("ahead.ini")));
  EXPECT_TRUE(fs::is_symlink(dir_.Path("ahead.ini")));
  ASSERT_TRUE(back.Load(dir_.WPath("later.ini")));
  EXPECT_EQ(Dump(back), "[S]{=}{k=2}");
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"ahead.ini", "f.ini", "later.ini", "link.ini"}));
}

// With the folder made read-only (0555), no new file can be created beside f.ini, yet the save
// must succeed and leave no other entry.
TEST_F(IniSavePath, FolderWithoutCreateRightRewritesInPlace) {
  dir_.WriteFile("f.ini", "[S]\nk=1\n");
  fs::permissions(dir_.Path("f.ini"), fs::perms(0666));
  fs::permissions(dir_.path(), fs::perms(0555));
  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("2"));
  testsupport::ChildProcess saver([&] {
    // Folder permissions do not bind root: save as nobody.
    if (!testsupport::LeaveSuperuser()) return 2;
    return ini.Save(Path()) ? 0 : 1;
  });
  int result = saver.Wait();
  // The folder is made writable again before the assertion can return early, so it is not left
  // read-only.
  fs::permissions(dir_.path(), fs::perms(0755));
  ASSERT_EQ(result, 0);
  CIniFile back;
  ASSERT_TRUE(back.Load(Path()));
  EXPECT_EQ(Dump(back), "[S]{=}{k=2}");
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"f.ini"});
}

TEST_F(IniSavePath, WriteFailureKeepsTheOldFile) {
  const std::string original = "[S]\nk=old\n";
  dir_.WriteFile("f.ini", original);
  CIniFile big;
  // Key i is a letter followed by i copies of k, so the 200 keys alone hold over 20000 characters,
  // far above the 1000-byte limit.
  for (int i = 0; i < 200; ++i)
    big.WriteValue(
        _T("S"),
        CString(zorvplatform::WString(1, WCHAR(_T('A') + i % 26)) + zorvplatform::WString(i, _T('k')))
            .GetString(),
        _T("value"));
  std::string path = dir_.Path("f.ini"), fresh = dir_.Path("fresh.ini");
  // An exit status kept apart from 0 and 1, so the parent can tell a missing limit from a failed
  // check.
  constexpr int kNoFileSizeLimit = 77;
  testsupport::ChildProcess child([&] {
    // The new content needs more.
    if (!testsupport::LimitFileSize(1000)) return kNoFileSizeLimit;
    int existing = ErrorCodeOf([&] { big.Save(W(path)); });
    int created = ErrorCodeOf([&] { big.Save(W(fresh)); });
    // Both the replacement of an existing file and the creation of a new one must throw code -3.
    return existing == -3 && created == -3 ? 0 : 1;
  });
  int status = child.Wait();
  if (status == kNoFileSizeLimit) GTEST_SKIP() << "the system has no per-process file size limit";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Bytes(), original);
  // The old file keeps its bytes, and no fresh.ini or other file is left.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"f.ini"});
}

// A child saves A and B in turn without end and is killed at a random moment; each time, the file
// must still load as all of A or all of B.
TEST_F(IniSavePath, KilledSaverLeavesOldOrNew) {
  CIniFile a, b;
  for (int i = 0; i < 2000; ++i) {
    CString key;
    key.Format(_T("key%d"), i);
    a.WriteValue(_T("S"), key, _T("value of model A"));
    b.WriteValue(_T("S"), key, _T("value of B"));
  }
  ASSERT_TRUE(a.Save(Path()));
  CIniFile loadedA, loadedB;
  // The expected dumps come from loading the saved files, so they include what loading adds.
  loadedA.Load(Path());
  b.Save(Path());
  loadedB.Load(Path());
  const std::string dumpA = Dump(loadedA), dumpB = Dump(loadedB);
  std::mt19937 random(12345);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    {
      testsupport::ChildProcess saver([&] {
        for (;;) {
          a.Save(Path());
          b.Save(Path());
        }
        return 0;
      });
      // The kill lands between 2 ms and 32 ms after the child is started.
      std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
      saver.Kill();
    }
    CIniFile now;
    ASSERT_TRUE(now.Load(Path()));
    std::string dump = Dump(now);
    EXPECT_TRUE(dump == dumpA || dump == dumpB);
  }
}

// A child saves A and B 100 times each while the parent loads 200 times and saves C on every tenth
// load, 20 times in all; every load must find one of the three models whole.
TEST_F(IniSavePath, ConcurrentSaversAndLoaders) {
  CIniFile a, b, c;
  for (int i = 0; i < 300; ++i) {
    CString key;
    key.Format(_T("key%d"), i);
    a.WriteValue(_T("S"), key, _T("A"));
    b.WriteValue(_T("S"), key, _T("B"));
    c.WriteValue(_T("S"), key, _T("C"));
  }
  ASSERT_TRUE(a.Save(Path()));
  // Dumps go through a save and a load of tmp.ini, so they compare like with like against the
  // loads below.
  auto dumpOf = [&](const CIniFile& m) {
    m.Save(dir_.WPath("tmp.ini"));
    CIniFile l;
    l.Load(dir_.WPath("tmp.ini"));
    return Dump(l);
  };
  const std::string dumps[] = {dumpOf(a), dumpOf(b), dumpOf(c)};
  testsupport::ChildProcess saver([&] {
    for (int i = 0; i < 100; ++i) {
      if (!a.Save(Path()) || !b.Save(Path())) return 1;
    }
    return 0;
  });
  int loads = 0;
  for (int i = 0; i < 200; ++i) {
    CIniFile now;
    ASSERT_TRUE(now.Load(Path()));
    std::string dump = Dump(now);
    ASSERT_TRUE(dump == dumps[0] || dump == dumps[1] || dump == dumps[2]);
    if (i % 10 == 0) {
      ASSERT_TRUE(c.Save(Path()));
    }
    ++loads;
  }
  EXPECT_EQ(saver.Wait(), 0);
  EXPECT_EQ(loads, 200);
}

TEST_F(IniSavePath, LoadersFindNoFileOrTheWholeNewOne) {
  // A saver creates the file again and again (it is removed in between)
  // while loaders in other threads and in another process load it: a load
  // finds no file or the whole model, never a file still being created.
  CIniFile model;
  for (int i = 0; i < 50; ++i) {
    CString key;
    key.Format(_T("key%d"), i);
    model.WriteValue(_T("S"), key, _T("value"));
  }
  // The model's file form, from a file of its own: a child on Windows runs
  // the test again up to its ChildProcess, while the saver is at work.
  ASSERT_TRUE(model.Save(dir_.WPath("model.ini")));
  CIniFile saved;
  ASSERT_TRUE(saved.Load(dir_.WPath("model.ini")));
  const std::string expected = Dump(saved);
  // The stop file ends the loaders in this process and in the child alike, since a flag in memory
  // would not reach the other process.
  const std::string stop = dir_.Path("stop");
  auto load = [&] {
    int wrong = 0;
    for (int i = 0; i < 200000 && !fs::exists(stop); ++i) {
      CIniFile now;
      if (now.Load(Path()) && Dump(now) != expected) ++wrong;
    }
    return wrong;
  };
  testsupport::ChildProcess other([&] { return load() == 0 ? 0 : 1; });
  std::atomic<int> wrong{0};
  std::vector<std::thread> loaders;
  for (int i = 0; i < 2; ++i) loaders.emplace_back([&] { wrong += load(); });
  int failedSaves = 0;
  for (int round = 0; round < 100; ++round) {
    std::error_code ignored;
    // Removing the file first makes every save a creation, the case the loaders must never see
    // half done.
    fs::remove(dir_.Path("f.ini"), ignored);
    try {
      if (!model.Save(Path())) ++failedSaves;
    } catch (const zorvplatform::CException&) {  // the loaders are joined first
      ++failedSaves;
    }
  }
  // Tells the loaders to stop once all the saves are done.
  dir_.WriteFile("stop", "");
  for (auto& t : loaders) t.join();
  EXPECT_EQ(failedSaves, 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(other.Wait(), 0);
}

TEST_F(IniSavePath, WaitsForAnExclusiveHolder) {
  // Each holder says it holds the file with a file of its own: a child on
  // Windows runs the test again up to its holder, and waits as the parent
  // did for what the earlier holders said.
  dir_.WriteFile("f.ini", "[S]\nk=v\n");
  std::string path = dir_.Path("f.ini");
  {
    testsupport::ChildProcess holder([&] {
      CFile file(W(path), CFile::modeReadWrite | CFile::shareExclusive);
      dir_.WriteFile("ready1", "");
      // Held until the parent, already loading, lets go.
      return testsupport::WaitFor([&] { return fs::exists(dir_.Path("release1")); }, std::chrono::seconds(90))
                 ? 0
                 : 1;
    });
    ASSERT_TRUE(testsupport::WaitForChild(holder, [&] { return fs::exists(dir_.Path("ready1")); }));
    // The release comes 150 ms after loading starts, so a load that waited must take at least 100
    // ms.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      dir_.WriteFile("release1", "");
    });
    auto start = std::chrono::steady_clock::now();
    CIniFile ini;
    EXPECT_TRUE(ini.Load(Path()));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    release.join();
    EXPECT_EQ(Dump(ini), "[S]{=}{k=v}");
    EXPECT_EQ(holder.Wait(), 0);
  }
  // A holder that never lets go: CException(11) once the wait is over (10 s,
  // shortened here).
  EXPECT_EQ(zorvplatform::ini_detail::SharingTimeout(), std::chrono::seconds(10));
  // Shortens the wait to 300 ms for the rest of the test.
  zorvplatform::ini_detail::ScopedSharingTimeout timeout(std::chrono::milliseconds(300));
  testsupport::ChildProcess holder([&] {
    CFile file(W(path), CFile::modeRead | CFile::shareDenyWrite);
    dir_.WriteFile("ready2", "");
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  });
  ASSERT_TRUE(testsupport::WaitForChild(holder, [&] { return fs::exists(dir_.Path("ready2")); }));
  auto start = std::chrono::steady_clock::now();
  CIniFile ini;
  ini.WriteValue(_T("S"), _T("k"), _T("other"));
  // The holder denies writing, so the save waits the full 300 ms and then throws.
  EXPECT_EQ(ErrorCodeOf([&] { ini.Save(Path()); }), zorvplatform::CException::sharingViolation);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // Readers share: a load goes ahead at once.
  CIniFile reader;
  EXPECT_TRUE(reader.Load(Path()));
}

}  // namespace
