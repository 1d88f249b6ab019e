/*
 * Tests CPathValidator's checks against tables: Validate, which rewrites its path argument into a
 * normalised form and then returns one validation_result; ValidateLength; and ValidateSyntax,
 * which judges the form without a drive source. FakeDrives stands in for IDriveInfo. It answers
 * every query with one fixed drive type and records each path it was asked about, so a case can
 * check whether a query happened and with which text. Each case carries an On tag naming the
 * system it runs on. Cases for both systems are converted into this system's form before they run,
 * and the expected text is converted the same way.
 */
#include <string>
#include <vector>

#include "libplatform/path.h"
#include "tests/support/path_forms.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::On;
using testsupport::U8;
using zorvplatform::CPathValidator;
using zorvplatform::IDriveInfo;
using Flags = CPathValidator::flags;

// A drive source that gives one fixed answer and records what it was asked.
class FakeDrives : public IDriveInfo {
 public:
  // The answer given here is returned for every query the fake receives.
  explicit FakeDrives(int answer) : answer_(answer) {}
  // Records the path before answering, so a case can check that the validator asked with the
  // normalised text and not the raw input.
  int QueryDriveType(const CString& path) override {
    asked.push_back(path);
    return answer_;
  }
  // Every queried path in call order. A fresh fake per case keeps this limited to one Validate
  // call.
  std::vector<CString> asked;

 private:
  int answer_;
};

// No allowance flag, so relative paths, server shares, network drives and removable drives are all
// refused.
constexpr Flags kNone = static_cast<Flags>(0);
// All four allowances together; cases using this isolate a result that no flag could cause.
constexpr Flags kAll = CPathValidator::allow_unc | CPathValidator::allow_network_drive |
                       CPathValidator::allow_removable_drive | CPathValidator::allow_relative;

// One Validate row: the input, the flags, the fake's answer, the expected result, the expected
// rewritten path and whether exactly one drive query is expected.
struct ValidateCase {
  zorvplatform::WString path;
  Flags flags;
  int drive;  // the substitute's answer
  CPathValidator::validation_result expected;
  // What the argument must hold after the call, whatever the result; it is also the text the drive
  // query must have used.
  zorvplatform::WString normalised;
  // True when the fake must be asked exactly once; false when it must not be asked at all.
  bool asksDrive;
  // Defaults to both systems; such rows are written in the Linux form.
  On on = On::Both;
};

// Builds the long inputs for the length limits, for example "/" followed by 259 'x' is 260
// characters and is still valid.
zorvplatform::WString Repeat(WCHAR ch, int count) {
  return zorvplatform::WString(static_cast<std::size_t>(count), ch);
}

// The length rows show that length is measured after normalisation and checked before characters.
// "/" plus 250 'x' plus 40 '/' is 291 characters raw but 251 once trailing separators go, and it
// is valid. "/" plus 259 'x' plus "?" is 261 characters and gives too_long rather than
// invalid_characters.
TEST(PathValidator, Validate) {
  using V = CPathValidator;
  // The default answer, so the drive type only decides a case that sets another one.
  const int fixed = IDriveInfo::fixed;
  const On linux = On::Linux, windows = On::Windows;
  // Cases for both systems are written in the Linux form and read in this
  // system's (SystemForm); a case for one system is written in its form.
  const ValidateCase cases[] = {
      // The root plays the part of a drive root on Linux.
      {_T("/"), kNone, fixed, V::valid, _T("/"), true, linux},
      {_T(" \\ "), kAll, fixed, V::valid, _T("/"), true, linux},
      {_T(" /dir\\\\/sub\\ "), kNone, fixed, V::valid, _T("/dir/sub"), true, linux},
      {_T("/dir"), kNone, fixed, V::valid, _T("/dir"), true, linux},
      // On Windows a drive root is a letter, a colon and "\"; "/" is turned
      // into "\" and a bare drive gets its separator.
      {_T(" C:/dir//sub\\ "), kNone, fixed, V::valid, _T("C:\\dir\\sub"), true, windows},
      {_T("C:"), kNone, fixed, V::valid, _T("C:\\"), true, windows},
      {_T("c:\\\\"), kNone, fixed, V::valid, _T("c:\\"), true, windows},
      {_T("\\"), kAll, fixed, V::too_short, _T("\\"), false, windows},
      {_T("/"), kAll, fixed, V::too_short, _T("/"), false, windows},
      {_T("\\dir"), kAll, fixed, V::invalid_form, _T("\\dir"), false, windows},
      {_T("C:dir"), kAll, fixed, V::invalid_form, _T("C:dir"), false, windows},
      {_T("1:\\x"), kAll, fixed, V::invalid_form, _T("1:\\x"), false, windows},
      {_T("C:\\a:b"), kAll, fixed, V::invalid_characters, _T("C:\\a:b"), false, windows},
      // On Linux a trailing colon gets a separator too, and "C:" is relative.
      {_T("C:"), kNone, fixed, V::relative_not_allowed, _T("C:/"), false, linux},
      {_T("C:"), V::allow_relative, fixed, V::valid, _T("C:/"), false, linux},
      {_T("C:dir"), kNone, fixed, V::relative_not_allowed, _T("C:dir"), false, linux},
      // A colon after index 1 is refused.
      {_T("/a:b"), kAll, fixed, V::invalid_characters, _T("/a:b"), false},
      {_T("/data/c:"), kAll, fixed, V::invalid_characters, _T("/data/c:/"), false},
      {_T("/a?b"), kAll, fixed, V::invalid_characters, _T("/a?b"), false},
      {_T("  dir\\f?le "), V::allow_relative, fixed, V::invalid_characters, _T("dir/f?le"), false},
      {_T("dir/f?le"), kNone, fixed, V::invalid_characters, _T("dir/f?le"), false},
      {_T("dir\\file"), kNone, fixed, V::relative_not_allowed, _T("dir/file"), false},
      {_T("dir\\file"), V::allow_relative, fixed, V::valid, _T("dir/file"), false},
      // Server shares.
      {_T("//server/share/"), V::allow_unc, fixed, V::valid, _T("//server/share/"), false},
      {_T("//server/share/"), kNone, fixed, V::network_not_allowed, _T("//server/share/"), false},
      {_T("\\\\server\\share"), V::allow_unc, fixed, V::valid, _T("//server/share/"), false},
      {_T("///server//share"), V::allow_unc, fixed, V::valid, _T("//server/share/"), false},
      {_T("//server/share/dir//"), V::allow_unc, fixed, V::valid, _T("//server/share/dir"), false},
      {_T("//server"), V::allow_unc, fixed, V::invalid_form, _T("//server"), false},
      {_T("//server/"), V::allow_unc, fixed, V::invalid_form, _T("//server"), false},
      {_T("//s"), V::allow_unc, fixed, V::invalid_form, _T("//s"), false},
      // Too short.
      {_T(" \t "), kAll, fixed, V::too_short, _T(""), false},
      {_T("x"), kAll, fixed, V::too_short, _T("x"), false},
      {_T("//"), kAll, fixed, V::too_short, _T("/"), false},
      {_T("/\\/"), kAll, fixed, V::too_short, _T("/"), false},
      {_T("a/"), kAll, fixed, V::too_short, _T("a"), false},
      // Length after normalisation; forbidden characters do not come first.
      {_T("/") + Repeat(_T('x'), 259), kNone, fixed, V::valid, _T("/") + Repeat(_T('x'), 259), true, linux},
      {_T("/") + Repeat(_T('x'), 259) + _T("?"), kNone, fixed, V::too_long,
       _T("/") + Repeat(_T('x'), 259) + _T("?"), false, linux},
      {_T("/") + Repeat(_T('x'), 250) + Repeat(_T('/'), 40), kNone, fixed, V::valid,
       _T("/") + Repeat(_T('x'), 250), true, linux},
      {_T("C:\\") + Repeat(_T('x'), 257), kNone, fixed, V::valid, _T("C:\\") + Repeat(_T('x'), 257), true,
       windows},
      {_T("C:\\") + Repeat(_T('x'), 257) + _T("?"), kNone, fixed, V::too_long,
       _T("C:\\") + Repeat(_T('x'), 257) + _T("?"), false, windows},
      {_T("C:") + Repeat(_T('/'), 40) + Repeat(_T('x'), 250), kNone, fixed, V::valid,
       _T("C:\\") + Repeat(_T('x'), 250), true, windows},
      // The drive source's answer decides drive paths, in the documented order.
      {_T("/mnt/e/data"), kNone, IDriveInfo::removable, V::removable_not_allowed, _T("/mnt/e/data"), true,
       linux},
      {_T("/mnt/e/data"), V::allow_removable_drive, IDriveInfo::removable, V::valid, _T("/mnt/e/data"), true,
       linux},
      {_T("/net/x"), kNone, IDriveInfo::network, V::network_not_allowed, _T("/net/x"), true, linux},
      {_T("/net/x"), V::allow_network_drive, IDriveInfo::network, V::valid, _T("/net/x"), true, linux},
      {_T("/x"), kAll, IDriveInfo::not_a_drive_path, V::drive_query_failed, _T("/x"), true, linux},
      {_T("/x"), kAll, IDriveInfo::undetermined, V::drive_not_found, _T("/x"), true, linux},
      {_T("/x"), kAll, IDriveInfo::cdrom, V::unsupported_drive_type, _T("/x"), true, linux},
      {_T("/x"), kAll, IDriveInfo::ramdisk, V::unsupported_drive_type, _T("/x"), true, linux},
      {_T("/x"), kAll, 42, V::unsupported_drive_type, _T("/x"), true, linux},
      {_T("/x"), kAll, -7, V::unsupported_drive_type, _T("/x"), true, linux},
      {_T("E:\\data"), kNone, IDriveInfo::removable, V::removable_not_allowed, _T("E:\\data"), true, windows},
      {_T("E:\\data"), V::allow_removable_drive, IDriveInfo::removable, V::valid, _T("E:\\data"), true,
       windows},
      {_T("N:/x"), kNone, IDriveInfo::network, V::network_not_allowed, _T("N:\\x"), true, windows},
      {_T("N:/x"), V::allow_network_drive, IDriveInfo::network, V::valid, _T("N:\\x"), true, windows},
      {_T("C:\\x"), kAll, IDriveInfo::not_a_drive_path, V::drive_query_failed, _T("C:\\x"), true, windows},
      {_T("Q:"), kAll, IDriveInfo::undetermined, V::drive_not_found, _T("Q:\\"), true, windows},
      {_T("C:\\x"), kAll, IDriveInfo::cdrom, V::unsupported_drive_type, _T("C:\\x"), true, windows},
      {_T("C:\\x"), kAll, 42, V::unsupported_drive_type, _T("C:\\x"), true, windows},
      // Bits other than the four flags are ignored.
      {_T("rel"), static_cast<Flags>(0xFFFFFFEFu), fixed, V::relative_not_allowed, _T("rel"), false},
  };
  // Each case runs independently with its own fake and its own copy of the path.
  for (const auto& c : cases) {
    // Skips rows tagged for the other system.
    if (!testsupport::HoldsHere(c.on)) continue;
    // Rows for both systems go through SystemForm; a row for one system is already in that
    // system's form and is used as written.
    const auto form = [&c](const zorvplatform::WString& text) {
      return CString(c.on == On::Both ? testsupport::SystemForm(text) : text);
    };
    // Names the failing row by its input, flags and drive answer, since the table has many
    // near-identical rows.
    SCOPED_TRACE(U8(form(c.path)) + " flags " + std::to_string(c.flags) + " drive " +
                 std::to_string(c.drive));
    FakeDrives drives(c.drive);
    // A copy, because Validate rewrites its argument in place.
    CString path = form(c.path);
    EXPECT_EQ(CPathValidator::Validate(path, c.flags, drives), c.expected);
    // Checked for every result, failures included: for example "  dir\\f?le " is trimmed to
    // "dir/f?le" although it ends as invalid_characters.
    EXPECT_EQ(path, form(c.normalised));
    // Only drive paths that pass the form and character checks reach the drive source, and then
    // with the rewritten text. Relative paths, server shares and early failures must not query it.
    if (c.asksDrive) {
      ASSERT_EQ(drives.asked.size(), 1u);
      EXPECT_EQ(drives.asked[0], form(c.normalised));
    } else {
      EXPECT_TRUE(drives.asked.empty());
    }
  }
}

// Every character counts, with no trimming. Two spaces already reach the minimum, and the limit is
// 260, so 261 characters fail.
TEST(PathValidator, ValidateLengthCountsEveryCharacter) {
  using V = CPathValidator;
  EXPECT_EQ(V::ValidateLength(CString(_T("x"))), V::too_short);
  // The empty string gives too_short, just as one character does.
  EXPECT_EQ(V::ValidateLength(CString(_T(""))), V::too_short);
  EXPECT_EQ(V::ValidateLength(CString(_T("  "))), V::valid);
  EXPECT_EQ(V::ValidateLength(CString(Repeat(_T(' '), 260))), V::valid);
  EXPECT_EQ(V::ValidateLength(CString(Repeat(_T('a'), 261))), V::too_long);
}

// ValidateSyntax gets no drive source, so these results depend on the text and the flags alone.
TEST(PathValidator, ValidateSyntaxJudgesTheFormOnTheSystemsDrives) {
  using V = CPathValidator;
  using testsupport::NativeSeparators;
  // A real directory gives a path that names an existing drive or mount on this system.
  testsupport::TempDir dir;
  // Whatever kind of file system holds it, a drive path's form is fine.
  CString path = testsupport::W(" " + dir.path() + "//no/such\\dir/ ");
  // Valid although the directory is missing and no flag is set, so the form check does not look at
  // the file system.
  EXPECT_EQ(V::ValidateSyntax(path, kNone), V::valid);
  // Rewritten in place: trimmed, with single system separators and no trailing one.
  EXPECT_EQ(path, testsupport::W(NativeSeparators(dir.path() + "/no/such/dir")));
  struct Row {
    std::string path;
    Flags flags;
    V::validation_result expected;
    On on = On::Both;
  };
  // The form alone decides each row: a root-relative path on Windows, a server share with and
  // without allow_unc, a relative path without allow_relative, and a forbidden '<'.
  const Row rows[] = {
      {"/no/such/directory/anywhere", kNone, V::valid, On::Linux},
      {"\\dir", kAll, V::invalid_form, On::Windows},
      {NativeSeparators("//server/share"), kNone, V::network_not_allowed},
      {NativeSeparators("//server/share"), V::allow_unc, V::valid},
      {NativeSeparators("a/b"), kNone, V::relative_not_allowed},
      {NativeSeparators("/a<b"), kAll, V::invalid_characters},
  };
  // Rows for the other system are skipped, as in the Validate table.
  for (const auto& row : rows) {
    if (!testsupport::HoldsHere(row.on)) continue;
    SCOPED_TRACE(row.path);
    CString text = testsupport::W(row.path);
    EXPECT_EQ(V::ValidateSyntax(text, row.flags), row.expected);
  }
  // No such drive: the form is what counts.
  if (const std::string missing = testsupport::MissingDriveRoot(); !missing.empty()) {
    // A root that is not present, followed by a tail with a backslash; the expected valid result
    // shows that only the form is judged.
    CString text = testsupport::W(missing + "no\\such");
    EXPECT_EQ(V::ValidateSyntax(text, kNone), V::valid);
  }
}

}  // namespace
