#include "libplatform/path.h"

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

using testsupport::U8;
using testsupport::W;
using zorvplatform::CPath;

struct PartsCase {
  const char16_t* path;
  const char16_t* folder;
  const char16_t* base;
  const char16_t* extension;
  bool absolute;
  bool fileName;
  bool invalid;
};

TEST(Path, Parts) {
  const PartsCase cases[] = {
      // path, folder, base name, extension, absolute, file name, invalid characters
      {u"  /dir/a.txt \t", u"/dir", u"a", u"txt", true, false, false},
      {u"a.txt", u"", u"a", u"txt", false, true, false},
      {u"/a.txt", u"/", u"a", u"txt", true, false, false},
      {u"dir/a.txt", u"dir", u"a", u"txt", false, false, false},
      {u"//server", u"/", u"server", u"", true, false, false},
      {u"//server/share/f", u"//server/share", u"f", u"", true, false, false},
      {u"/", u"/", u"", u"", true, false, false},
      {u"dir/", u"dir", u"", u"", false, false, false},
      {u"archive.tar.gz", u"", u"archive.tar", u"gz", false, true, false},
      {u"file.", u"", u"file", u"", false, true, false},
      {u"/dir.d/file", u"/dir.d", u"file", u"", true, false, false},
      {u"dir/.x", u"dir", u"", u"x", false, false, false},
      {u".profile", u"", u".profile", u"profile", false, true, false},
      {u"dir / name . ext ", u"dir ", u"name", u" ext", false, false, false},
      {u"", u"", u"", u"", false, false, false},
      // The backslash is a character, not a separator; drive letters mean nothing.
      {u"a\\b.c", u"", u"a\\b", u"c", false, true, true},
      {u"C:\\dir\\a.txt", u"", u"C:\\dir\\a", u"txt", false, true, true},
      {u"C:/x", u"C:", u"x", u"", false, false, false},
      {u"C:", u"", u"C:", u"", false, true, false},
      {u"a\"b", u"", u"a\"b", u"", false, true, true},
      {u"x*", u"", u"x*", u"", false, true, true},
      {u"/a|b/<c>?", u"/a|b", u"<c>?", u"", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.path));
    CPath path{CString(c.path)};
    EXPECT_EQ(path.GetFolder(), CString(c.folder));
    EXPECT_EQ(path.GetFileBaseName(), CString(c.base));
    EXPECT_EQ(path.GetFileExtension(), CString(c.extension));
    EXPECT_EQ(path.IsAbsolute(), c.absolute);
    EXPECT_EQ(path.IsRelative(), !c.absolute);
    EXPECT_EQ(path.IsFileName(), c.fileName);
    EXPECT_EQ(path.HasInvalidCharacters(), c.invalid);
  }
}

TEST(Path, TrimsOnlyAtConstructionAndConcatenatesPlainly) {
  CPath path(CString(u" \u3000\tfile.txt \u00A0"));
  EXPECT_EQ(path.GetPath(u""), CString(u"file.txt"));
  EXPECT_EQ(path.GetPath(u"/base"), CString(u"/basefile.txt"));
  EXPECT_TRUE(CPath(CString(u" \t\r\n")).IsEmpty());
  EXPECT_FALSE(path.IsEmpty());
}

TEST(Path, CopiesAndMovesLeaveTheSourceIntact) {
  CPath source(CString(u"/dir/a.txt"));
  CPath moved(std::move(source));
  EXPECT_EQ(source.GetPath(u""), CString(u"/dir/a.txt"));  // NOLINT(bugprone-use-after-move)
  CPath assigned(CString(u"x"));
  assigned = std::move(moved);
  EXPECT_EQ(moved.GetPath(u""), CString(u"/dir/a.txt"));  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(assigned.GetPath(u""), CString(u"/dir/a.txt"));
  CPath copy(assigned);
  copy = CPath(CString(u"other"));
  EXPECT_EQ(assigned.GetPath(u""), CString(u"/dir/a.txt"));
}

TEST(Path, IsExistTestsTheConcatenation) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir.Path("sub"));
  dir.WriteFile("sub/f.txt", "x");
  dir.WriteFile("\xff name", "x");  // not UTF-8: reaches the system as the same bytes
  const CString base = W(dir.path());
  EXPECT_TRUE(CPath(CString(u"/sub/f.txt")).IsExist(base));
  EXPECT_TRUE(CPath(CString(u"sub")).IsExist(base + u"/"));
  EXPECT_FALSE(CPath(CString(u"sub/f.txt")).IsExist(base));  // no separator is inserted
  EXPECT_FALSE(CPath(CString(u"/sub/missing")).IsExist(base));
  EXPECT_TRUE(CPath(zorvplatform::NameFromUtf8("/\xff name")).IsExist(base));
  // A zero unit inside the text never lets the system see a shorter path.
  EXPECT_FALSE(CPath(CString(std::u16string_view(u"/sub\0/nothing", 13))).IsExist(base));
}

}  // namespace
