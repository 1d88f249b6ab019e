/*
 * Checks QueryDriveType and GetFreeDiskSpaceFromPath against a temporary directory. It covers
 * paths without a drive root and missing paths below an existing one, and compares free space with
 * std::filesystem::space, where ~0 marks a failure.
 */
#include <cctype>
#include <filesystem>

#include "libplatform/path.h"
#include "tests/support/path_forms.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::NativeSeparators;
using testsupport::On;
using testsupport::W;
using zorvplatform::GetDriveInfo;
using zorvplatform::IDriveInfo;

TEST(DriveInfo, OnlyDrivePathsHaveADrive) {
  // None of these is a drive path on either system.
  for (const WCHAR* path :
       {_T(""), _T("relative/path"), _T("C:/x"), _T("//server/share"), _T("//"), _T("\\\\server\\share"),
        _T("\\dir"), _T("C:"), _T("C:dir"), _T("1:\\x"), _T("\u00C9:\\x")}) {
    // A forward slash after the letter, a bare or relative drive, a digit or non-ASCII letter, and
    // share forms all give not_a_drive_path.
    SCOPED_TRACE(testsupport::U8(CString(path)));
    EXPECT_EQ(GetDriveInfo().QueryDriveType(CString(path)), IDriveInfo::not_a_drive_path);
  }
  // GetDriveInfo hands out one static instance, so each call returns the same address.
  EXPECT_EQ(&GetDriveInfo(), &GetDriveInfo());
}

TEST(DriveInfo, AMissingPathLiesOnItsNearestExistingAncestor) {
  testsupport::TempDir dir;
  dir.WriteFile("file", "x");
  // The kind of the existing directory is the reference, and it must be one of the kinds from
  // removable to ramdisk.
  const int here = GetDriveInfo().QueryDriveType(W(NativeSeparators(dir.path())));
  EXPECT_GE(here, IDriveInfo::removable);
  EXPECT_LE(here, IDriveInfo::ramdisk);
  std::filesystem::create_directory(dir.Path("locked"));
  // All permissions are taken from "locked"; a path inside it must still report the directory's
  // kind.
  std::filesystem::permissions(dir.Path("locked"), std::filesystem::perms::none);
  for (const std::string& tail :
       std::vector<std::string>{"/no/such/dir/", "/file/below/a/file", "/locked/inside",
                                "/" + std::string(300, 'n') + "/x", "/" + std::string(5000, 'y')}) {
    SCOPED_TRACE(tail.substr(0, 40));
    // Each tail is missing, below a file, inside the locked directory, or long in one component or
    // several, and every one must report the existing directory's kind.
    EXPECT_EQ(GetDriveInfo().QueryDriveType(W(NativeSeparators(dir.path() + tail))), here);
  }
  if (testsupport::HoldsHere(On::Windows)) {
    // The drive's root, its letter in either case, and a drive that is not there.
    std::string root = NativeSeparators(dir.path()).substr(0, 3);
    EXPECT_EQ(GetDriveInfo().QueryDriveType(W(root)), here);
    root[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(root[0])));
    EXPECT_EQ(GetDriveInfo().QueryDriveType(W(root)), here);
    if (const std::string missing = testsupport::MissingDriveRoot(); !missing.empty()) {
      // A drive letter with no drive behind it gives undetermined, not not_a_drive_path.
      EXPECT_EQ(GetDriveInfo().QueryDriveType(W(missing + "x")), IDriveInfo::undetermined);
    }
  } else {
    EXPECT_EQ(GetDriveInfo().QueryDriveType(_T("/proc/self")), IDriveInfo::fixed);
    // On Linux, /dev/shm counts as ramdisk where it exists, even for a name that is not there.
    if (std::filesystem::is_directory("/dev/shm")) {
      EXPECT_EQ(GetDriveInfo().QueryDriveType(_T("/dev/shm/no-such-name")), IDriveInfo::ramdisk);
    }
  }
}

TEST(DriveInfo, FreeSpace) {
  testsupport::TempDir dir;
  dir.WriteFile("file", "x");
  const unsigned long long failed = ~0ull;
  const unsigned long long free = zorvplatform::GetFreeDiskSpaceFromPath(W(dir.path()));
  const unsigned long long oracle = std::filesystem::space(dir.path()).available;
  EXPECT_NE(free, failed);
  // The two readings may differ by up to 256 MiB, since other processes write between them.
  EXPECT_LT(free > oracle ? free - oracle : oracle - free, 256ull << 20);  // others write meanwhile
  EXPECT_NE(zorvplatform::GetFreeDiskSpaceFromPath(W(dir.Path("file"))), failed);
  EXPECT_EQ(zorvplatform::GetFreeDiskSpaceFromPath(W(dir.Path("missing"))), failed);
  EXPECT_EQ(zorvplatform::GetFreeDiskSpaceFromPath(_T("")), failed);
  // A name with an embedded zero unit fails instead of being cut short to "/".
  EXPECT_EQ(zorvplatform::GetFreeDiskSpaceFromPath(CString(zorvplatform::WStringView(_T("/\0"), 2))), failed);
}

}  // namespace
