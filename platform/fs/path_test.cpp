#include "libplatform/path.h"

#include <filesystem>

#include "tests/support/path_forms.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::On;
using testsupport::U8;
using testsupport::W;
using zorvplatform::CPath;

struct PartsCase {
  const WCHAR* path;
  const WCHAR* folder;
  const WCHAR* base;
  const WCHAR* extension;
  bool absolute;
  bool fileName;
  bool invalid;
  On on = On::Both;
};

TEST(Path, Parts) {
  // Cases for both systems are written in the Linux form and read in this
  // system's (SystemForm); a case for one system is written in its form.
  const PartsCase cases[] = {
      // path, folder, base name, extension, absolute, file name, invalid characters
      {_T("  /dir/a.txt \t"), _T("/dir"), _T("a"), _T("txt"), true, false, false},
      {_T("a.txt"), _T(""), _T("a"), _T("txt"), false, true, false},
      {_T("/a.txt"), _T("/"), _T("a"), _T("txt"), true, false, false},
      {_T("dir/a.txt"), _T("dir"), _T("a"), _T("txt"), false, false, false},
      {_T("//server"), _T("/"), _T("server"), _T(""), true, false, false},
      {_T("//server/share/f"), _T("//server/share"), _T("f"), _T(""), true, false, false},
      {_T("/"), _T("/"), _T(""), _T(""), true, false, false},
      {_T("dir/"), _T("dir"), _T(""), _T(""), false, false, false},
      {_T("archive.tar.gz"), _T(""), _T("archive.tar"), _T("gz"), false, true, false},
      {_T("file."), _T(""), _T("file"), _T(""), false, true, false},
      {_T("/dir.d/file"), _T("/dir.d"), _T("file"), _T(""), true, false, false},
      {_T("dir/.x"), _T("dir"), _T(""), _T("x"), false, false, false},
      {_T(".profile"), _T(""), _T(".profile"), _T("profile"), false, true, false},
      {_T("dir / name . ext "), _T("dir "), _T("name"), _T(" ext"), false, false, false},
      {_T(""), _T(""), _T(""), _T(""), false, false, false},
      // The other system's separator is a character, not a separator.
      {_T("a\\b.c"), _T(""), _T("a\\b"), _T("c"), false, true, true},
      {_T("C:\\dir\\a.txt"), _T(""), _T("C:\\dir\\a"), _T("txt"), false, true, true},
      // Without a separator a drive's colon makes nothing absolute.
      {_T("C:"), _T(""), _T("C:"), _T(""), false, true, false},
      {_T("C:file.txt"), _T(""), _T("C:file"), _T("txt"), false, true, false},
      // Drive letters mean nothing on Linux; on Windows a colon at index 1
      // before a separator is a drive, whatever stands before it.
      {_T("C:/x"), _T("C:"), _T("x"), _T(""), false, false, false, On::Linux},
      {_T("C:\\dir\\a.txt"), _T("C:\\dir"), _T("a"), _T("txt"), true, false, false, On::Windows},
      {_T("C:\\a.txt"), _T("C:"), _T("a"), _T("txt"), true, false, false, On::Windows},
      {_T("c:\\"), _T("c:"), _T(""), _T(""), true, false, false, On::Windows},
      {_T("1:\\x"), _T("1:"), _T("x"), _T(""), true, false, false, On::Windows},
      {_T("a\"b"), _T(""), _T("a\"b"), _T(""), false, true, true},
      {_T("x*"), _T(""), _T("x*"), _T(""), false, true, true},
      {_T("/a|b/<c>?"), _T("/a|b"), _T("<c>?"), _T(""), true, false, true},
  };
  for (const auto& c : cases) {
    if (!testsupport::HoldsHere(c.on)) continue;
    const auto form = [&c](const WCHAR* text) {
      return CString(c.on == On::Both ? testsupport::SystemForm(text) : zorvplatform::WString(text));
    };
    SCOPED_TRACE(U8(form(c.path)));
    CPath path{form(c.path)};
    EXPECT_EQ(path.GetFolder(), form(c.folder));
    EXPECT_EQ(path.GetFileBaseName(), form(c.base));
    EXPECT_EQ(path.GetFileExtension(), form(c.extension));
    EXPECT_EQ(path.IsAbsolute(), c.absolute);
    EXPECT_EQ(path.IsRelative(), !c.absolute);
    EXPECT_EQ(path.IsFileName(), c.fileName);
    EXPECT_EQ(path.HasInvalidCharacters(), c.invalid);
  }
}

TEST(Path, TrimsOnlyAtConstructionAndConcatenatesPlainly) {
  CPath path(CString(_T(" \u3000\tfile.txt \u00A0")));
  EXPECT_EQ(path.GetPath(_T("")), CString(_T("file.txt")));
  EXPECT_EQ(path.GetPath(_T("/base")), CString(_T("/basefile.txt")));
  EXPECT_TRUE(CPath(CString(_T(" \t\r\n"))).IsEmpty());
  EXPECT_FALSE(path.IsEmpty());
}

TEST(Path, CopiesAndMovesLeaveTheSourceIntact) {
  CPath source(CString(_T("/dir/a.txt")));
  CPath moved(std::move(source));
  EXPECT_EQ(source.GetPath(_T("")), CString(_T("/dir/a.txt")));  // NOLINT(bugprone-use-after-move)
  CPath assigned(CString(_T("x")));
  assigned = std::move(moved);
  EXPECT_EQ(moved.GetPath(_T("")), CString(_T("/dir/a.txt")));  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.GetPath(_T("")), CString(_T("/dir/a.txt")));
  CPath copy(assigned);
  copy = CPath(CString(_T("other")));
  EXPECT_EQ(assigned.GetPath(_T("")), CString(_T("/dir/a.txt")));
}

TEST(Path, IsExistTestsTheConcatenation) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.Path("sub"));
  dir.WriteFile("sub/f.txt", "x");
  dir.WriteFile("\xff name", "x");  // not UTF-8: reaches the system as the same bytes
  const CString base = W(dir.path());
  EXPECT_TRUE(CPath(CString(_T("/sub/f.txt"))).IsExist(base));
  EXPECT_TRUE(CPath(CString(_T("sub"))).IsExist(base + _T("/")));
  EXPECT_FALSE(CPath(CString(_T("sub/f.txt"))).IsExist(base));  // no separator is inserted
  EXPECT_FALSE(CPath(CString(_T("/sub/missing"))).IsExist(base));
  EXPECT_TRUE(CPath(zorvplatform::NameFromUtf8("/\xff name")).IsExist(base));
  // A zero unit inside the text never lets the system see a shorter path.
  EXPECT_FALSE(CPath(CString(zorvplatform::WStringView(_T("/sub\0/nothing"), 13))).IsExist(base));
}

}  // namespace
