// CPath queries and CPathValidator::Validate on arbitrary 16-bit text, with a
// substitute drive source, checking what every result promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libplatform/path.h"

namespace {

using zorvplatform::CPath;
using zorvplatform::CPathValidator;
using zorvplatform::IDriveInfo;

// Stands in for the real drive source: every query gets the same answer, and `asked` counts the
// queries so the checks can tell whether Validate looked up a drive.
class FakeDrives : public IDriveInfo {
 public:
  explicit FakeDrives(int answer) : answer_(answer) {}
  int QueryDriveType(const CString& path) override {
    // The count lets CheckValidate demand at most one query, and exactly one for a valid drive
    // path.
    ++asked;
    // Only a drive path (absolute, not //...) may be asked about.
    if (path.GetLength() < 1 || path[0] != _T('/') || path[1] == _T('/')) std::abort();
    return answer_;
  }
  int asked = 0;

 private:
  int answer_;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// Checks that CPath's parts agree with the whole path: the folder is a prefix (or "/"), the
// extension is a suffix, no part is longer than the input, and a base of "/base/" is simply put in
// front.
void CheckPath(const CString& text) {
  CPath path(text);
  const CString whole = path.GetPath(CString());
  Check(whole.GetLength() <= text.GetLength());
  const CString folder = path.GetFolder();
  Check(folder.GetLength() <= whole.GetLength());
  Check(folder == CString(_T("/")) || whole.Left(folder.GetLength()) == folder);
  Check(path.GetFileBaseName().GetLength() <= whole.GetLength());
  const CString extension = path.GetFileExtension();
  Check(whole.Right(extension.GetLength()) == extension);
  Check(path.IsRelative() == !path.IsAbsolute());
  Check(path.IsEmpty() == whole.IsEmpty());
  Check(!path.IsFileName() || folder.IsEmpty());
  Check(path.GetPath(_T("/base/")) == CString(_T("/base/")) + whole);
  CPath copy(path);
  CPath moved(std::move(copy));
  // Reading `copy` after the move is deliberate: the moved-from object must still report the same
  // path.
  Check(moved.GetPath(CString()) == whole && copy.GetPath(CString()) == whole);  // NOLINT
}

// Validates a copy of the text and checks what any result promises (a known code, at most one
// drive query, growth by at most one unit), then what a valid path promises.
void CheckValidate(const CString& text, unsigned int flags, int answer) {
  FakeDrives drives(answer);
  CString path = text;
  const int result = CPathValidator::Validate(path, static_cast<CPathValidator::flags>(flags), drives);
  Check(result >= CPathValidator::valid && result <= CPathValidator::unsupported_drive_type);
  Check(drives.asked <= 1);
  Check(path.GetLength() <= text.GetLength() + 1);
  if (result == CPathValidator::too_long) Check(path.GetLength() > 260);
  if (result != CPathValidator::valid) return;
  const zorvplatform::WStringView v = path.View();
  Check(!v.empty() && v.size() <= 260);
  Check(v.find(_T('\\')) == zorvplatform::WStringView::npos);
  Check(v.find(_T("//"), 1) == zorvplatform::WStringView::npos);
  Check(v.find_first_of(_T("?><|*\"")) == zorvplatform::WStringView::npos);
  const std::size_t colon = v.rfind(_T(':'));
  // A colon may appear only at index 0 or 1.
  Check(colon == zorvplatform::WStringView::npos || colon <= 1);
  // Each kind of valid path needs its own condition: a relative one needs allow_relative and a
  // "//" one needs allow_unc, and neither asks about a drive; any other path needs exactly one
  // query answered within removable through network.
  if (v[0] != _T('/')) {
    Check((flags & CPathValidator::allow_relative) != 0 && drives.asked == 0);
  } else if (v.size() > 1 && v[1] == _T('/')) {
    Check((flags & CPathValidator::allow_unc) != 0 && drives.asked == 0);
  } else {
    Check(drives.asked == 1 && answer >= IDriveInfo::removable && answer <= IDriveInfo::network);
  }
  // A path that passed is in normal form: validating it again keeps it.
  CString again = path;
  FakeDrives same(answer);
  if (!zorvplatform::IsWhiteSpace(v.back())) {
    Check(CPathValidator::Validate(again, static_cast<CPathValidator::flags>(flags), same) == result);
    Check(again == path);
  }
}

}  // namespace

// Input: one byte of flags, one byte that picks the drive answer, then the
// path as UTF-16LE units.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned int flags = data[0];
  // For example, byte 11 gives 11 % 9 = 2, so the answer is 0; bytes cycle through all nine
  // answers.
  const int answer = static_cast<int>(data[1] % 9) - 2;  // -2 ... 6
  zorvplatform::WString units;
  // Byte pairs become little-endian units, so bytes 0x2F 0x00 give '/'; an odd last byte is
  // dropped.
  for (std::size_t i = 2; i + 1 < size; i += 2) units += static_cast<WCHAR>(data[i] | data[i + 1] << 8);
  const CString text{zorvplatform::WStringView(units)};
  CheckPath(text);
  CheckValidate(text, flags, answer);
  // The result depends on length alone: one unit is too_short, 261 units are too_long.
  Check(CPathValidator::ValidateLength(text) == (text.GetLength() < 2     ? CPathValidator::too_short
                                                 : text.GetLength() > 260 ? CPathValidator::too_long
                                                                          : CPathValidator::valid));
  return 0;
}
