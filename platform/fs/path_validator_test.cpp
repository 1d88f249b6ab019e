#include <string>
#include <vector>

#include "libplatform/path.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::U8;
using zorvplatform::CPathValidator;
using zorvplatform::IDriveInfo;
using Flags = CPathValidator::flags;

// A drive source that gives one fixed answer and records what it was asked.
class FakeDrives : public IDriveInfo {
 public:
  explicit FakeDrives(int answer) : answer_(answer) {}
  int QueryDriveType(const CString& path) override {
    asked.push_back(path);
    return answer_;
  }
  std::vector<CString> asked;

 private:
  int answer_;
};

constexpr Flags kNone = static_cast<Flags>(0);
constexpr Flags kAll = CPathValidator::allow_unc | CPathValidator::allow_network_drive |
                       CPathValidator::allow_removable_drive | CPathValidator::allow_relative;

struct ValidateCase {
  std::u16string path;
  Flags flags;
  int drive;  // the substitute's answer
  CPathValidator::validation_result expected;
  std::u16string normalised;
  bool asksDrive;
};

std::u16string Repeat(char16_t ch, int count) { return std::u16string(static_cast<std::size_t>(count), ch); }

TEST(PathValidator, Validate) {
  using V = CPathValidator;
  const int fixed = IDriveInfo::fixed;
  const ValidateCase cases[] = {
      // The root plays the part of a drive root.
      {u"/", kNone, fixed, V::valid, u"/", true},
      {u" \\ ", kAll, fixed, V::valid, u"/", true},
      {u" /dir\\\\/sub\\ ", kNone, fixed, V::valid, u"/dir/sub", true},
      {u"/dir", kNone, fixed, V::valid, u"/dir", true},
      // A trailing colon gets a separator; a colon after index 1 is refused.
      {u"C:", kNone, fixed, V::relative_not_allowed, u"C:/", false},
      {u"C:", V::allow_relative, fixed, V::valid, u"C:/", false},
      {u"C:dir", kNone, fixed, V::relative_not_allowed, u"C:dir", false},
      {u"/a:b", kAll, fixed, V::invalid_characters, u"/a:b", false},
      {u"/data/c:", kAll, fixed, V::invalid_characters, u"/data/c:/", false},
      {u"/a?b", kAll, fixed, V::invalid_characters, u"/a?b", false},
      {u"  dir\\f?le ", V::allow_relative, fixed, V::invalid_characters, u"dir/f?le", false},
      {u"dir/f?le", kNone, fixed, V::invalid_characters, u"dir/f?le", false},
      {u"dir\\file", kNone, fixed, V::relative_not_allowed, u"dir/file", false},
      {u"dir\\file", V::allow_relative, fixed, V::valid, u"dir/file", false},
      // Server shares.
      {u"//server/share/", V::allow_unc, fixed, V::valid, u"//server/share/", false},
      {u"//server/share/", kNone, fixed, V::network_not_allowed, u"//server/share/", false},
      {u"\\\\server\\share", V::allow_unc, fixed, V::valid, u"//server/share/", false},
      {u"///server//share", V::allow_unc, fixed, V::valid, u"//server/share/", false},
      {u"//server/share/dir//", V::allow_unc, fixed, V::valid, u"//server/share/dir", false},
      {u"//server", V::allow_unc, fixed, V::invalid_form, u"//server", false},
      {u"//server/", V::allow_unc, fixed, V::invalid_form, u"//server", false},
      {u"//s", V::allow_unc, fixed, V::invalid_form, u"//s", false},
      // Too short.
      {u" \t ", kAll, fixed, V::too_short, u"", false},
      {u"x", kAll, fixed, V::too_short, u"x", false},
      {u"//", kAll, fixed, V::too_short, u"/", false},
      {u"/\\/", kAll, fixed, V::too_short, u"/", false},
      {u"a/", kAll, fixed, V::too_short, u"a", false},
      // Length after normalisation; forbidden characters do not come first.
      {u"/" + Repeat(u'x', 259), kNone, fixed, V::valid, u"/" + Repeat(u'x', 259), true},
      {u"/" + Repeat(u'x', 259) + u"?", kNone, fixed, V::too_long, u"/" + Repeat(u'x', 259) + u"?", false},
      {u"/" + Repeat(u'x', 250) + Repeat(u'/', 40), kNone, fixed, V::valid, u"/" + Repeat(u'x', 250), true},
      // The drive source's answer decides drive paths, in the documented order.
      {u"/mnt/e/data", kNone, IDriveInfo::removable, V::removable_not_allowed, u"/mnt/e/data", true},
      {u"/mnt/e/data", V::allow_removable_drive, IDriveInfo::removable, V::valid, u"/mnt/e/data", true},
      {u"/net/x", kNone, IDriveInfo::network, V::network_not_allowed, u"/net/x", true},
      {u"/net/x", V::allow_network_drive, IDriveInfo::network, V::valid, u"/net/x", true},
      {u"/x", kAll, IDriveInfo::not_a_drive_path, V::drive_query_failed, u"/x", true},
      {u"/x", kAll, IDriveInfo::undetermined, V::drive_not_found, u"/x", true},
      {u"/x", kAll, IDriveInfo::cdrom, V::unsupported_drive_type, u"/x", true},
      {u"/x", kAll, IDriveInfo::ramdisk, V::unsupported_drive_type, u"/x", true},
      {u"/x", kAll, 42, V::unsupported_drive_type, u"/x", true},
      {u"/x", kAll, -7, V::unsupported_drive_type, u"/x", true},
      // Bits other than the four flags are ignored.
      {u"rel", static_cast<Flags>(0xFFFFFFEFu), fixed, V::relative_not_allowed, u"rel", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(CString(c.path)) + " flags " + std::to_string(c.flags) + " drive " +
                 std::to_string(c.drive));
    FakeDrives drives(c.drive);
    CString path(c.path);
    EXPECT_EQ(CPathValidator::Validate(path, c.flags, drives), c.expected);
    EXPECT_EQ(path, CString(c.normalised));
    if (c.asksDrive) {
      ASSERT_EQ(drives.asked.size(), 1u);
      EXPECT_EQ(drives.asked[0], CString(c.normalised));
    } else {
      EXPECT_TRUE(drives.asked.empty());
    }
  }
}

TEST(PathValidator, ValidateLengthCountsEveryCharacter) {
  using V = CPathValidator;
  EXPECT_EQ(V::ValidateLength(CString(u"x")), V::too_short);
  EXPECT_EQ(V::ValidateLength(CString(u"")), V::too_short);
  EXPECT_EQ(V::ValidateLength(CString(u"  ")), V::valid);
  EXPECT_EQ(V::ValidateLength(CString(Repeat(u' ', 260))), V::valid);
  EXPECT_EQ(V::ValidateLength(CString(Repeat(u'a', 261))), V::too_long);
}

TEST(PathValidator, ValidateSyntaxJudgesTheFormOnTheSystemsDrives) {
  using V = CPathValidator;
  testsupport::TempDir dir;
  // Whatever kind of file system holds it, a drive path's form is fine.
  CString path = testsupport::W(" " + dir.path() + "//no/such\\dir/ ");
  EXPECT_EQ(V::ValidateSyntax(path, kNone), V::valid);
  EXPECT_EQ(path, testsupport::W(dir.path() + "/no/such/dir"));
  CString missing(u"/no/such/directory/anywhere");
  EXPECT_EQ(V::ValidateSyntax(missing, kNone), V::valid);
  CString share(u"//server/share");
  EXPECT_EQ(V::ValidateSyntax(share, kNone), V::network_not_allowed);
  EXPECT_EQ(V::ValidateSyntax(share, V::allow_unc), V::valid);
  CString relative(u"a/b");
  EXPECT_EQ(V::ValidateSyntax(relative, kNone), V::relative_not_allowed);
  CString bad(u"/a<b");
  EXPECT_EQ(V::ValidateSyntax(bad, kAll), V::invalid_characters);
}

}  // namespace
