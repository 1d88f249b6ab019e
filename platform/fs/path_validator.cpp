// CPathValidator: normalises a path and says whether callers may use it.
#include "libplatform/path.h"
#include "platform/os/path_separator.h"

namespace zorvplatform {
namespace {

const WCHAR kSeparator = os::kPathSeparator;
const WCHAR kForeignSeparator = os::kForeignSeparator;
constexpr int kMaxLength = MAX_PATH;
// Characters that no portable name may hold; the colon is tested apart.
constexpr WCHAR kForbiddenCharacters[] = {_T('?'), _T('>'), _T('<'), _T('|'), _T('*'), _T('"'), 0};

bool BeginsWithTwoSeparators(const CString& path) {
  return path.GetLength() >= 2 && path[0] == kSeparator && path[1] == kSeparator;
}

// Exactly a server's share (two separators, server, separator, share), with
// no further component.
bool IsServerShare(const CString& path) {
  if (!BeginsWithTwoSeparators(path) || path.GetLength() < 5 || path[2] == kSeparator) return false;
  zorvplatform::WStringView text = path.View();
  std::size_t share = text.find(kSeparator, 2);
  return share != zorvplatform::WStringView::npos && share + 1 < text.size() &&
         text.find(kSeparator, share + 1) == zorvplatform::WStringView::npos;
}

bool HasDriveLetterForm(const CString& path) { return os::DriveRootLength(path.View()) > 0; }

// A drive root and nothing else: a complete path, however short ("/" on
// Linux).
bool IsDriveRoot(const CString& path) {
  const std::size_t root = os::DriveRootLength(path.View());
  return root > 0 && root == static_cast<std::size_t>(path.GetLength());
}

// A one-character path that is a drive root once its separator is the
// system's own.
bool IsSeparatorRoot(const CString& path) {
  return path.GetLength() == 1 && (path[0] == kSeparator || path[0] == kForeignSeparator) &&
         IsDriveRoot(CString(kSeparator));
}

}  // namespace

CPathValidator::validation_result CPathValidator::Validate(CString& path, flags f, IDriveInfo& drives) {
  path.Trim();
  // Where a drive root is a lone separator, it is a complete path.
  if (path.GetLength() < 2 && !IsSeparatorRoot(path)) return too_short;

  path.Replace(kForeignSeparator, kSeparator);
  const bool unc = BeginsWithTwoSeparators(path);
  const WCHAR pair[] = {kSeparator, kSeparator, 0};
  const WCHAR single[] = {kSeparator, 0};
  while (path.Replace(pair, single) > 0) {
    if (path.GetLength() < 2) return too_short;
  }
  if (unc) path.Insert(0, kSeparator);

  if (!IsDriveRoot(path)) {
    path.TrimRight(kSeparator);
    if (path.GetLength() < 2) return too_short;
  }
  if (path[path.GetLength() - 1] == _T(':') || IsServerShare(path)) path += kSeparator;

  if (path.GetLength() > kMaxLength) return too_long;
  if (path.ReverseFind(_T(':')) > 1 || path.FindOneOf(kForbiddenCharacters) >= 0) return invalid_characters;

  // Relative: it neither begins with a separator nor names a drive.
  if (path[0] != kSeparator && !os::HasDriveDesignator(path.View()))
    return (f & allow_relative) != 0 ? valid : relative_not_allowed;

  if (HasDriveLetterForm(path)) {
    const int type = drives.QueryDriveType(path);
    if (type == IDriveInfo::not_a_drive_path) return drive_query_failed;
    if (type == IDriveInfo::network && (f & allow_network_drive) == 0) return network_not_allowed;
    if (type == IDriveInfo::removable && (f & allow_removable_drive) == 0) return removable_not_allowed;
    if (type == IDriveInfo::undetermined) return drive_not_found;
    if (type >= IDriveInfo::removable && type <= IDriveInfo::network) return valid;
    return unsupported_drive_type;
  }

  if (path.GetLength() < 3) return too_short;
  if (!BeginsWithTwoSeparators(path)) return invalid_form;  // neither a drive nor a server
  if ((f & allow_unc) == 0) return network_not_allowed;
  if (path.ReverseFind(kSeparator) < 3) return invalid_form;  // a server without a share
  return valid;
}

CPathValidator::validation_result CPathValidator::ValidateSyntax(CString& path, flags f) {
  validation_result result = Validate(path, f | allow_network_drive | allow_removable_drive, GetDriveInfo());
  switch (result) {
    case drive_not_found:
    case removable_not_allowed:
    case unsupported_drive_type:
      return valid;
    default:
      return result > unsupported_drive_type ? valid : result;
  }
}

CPathValidator::validation_result CPathValidator::ValidateLength(const CString& path) {
  if (path.GetLength() < 2) return too_short;
  if (path.GetLength() > kMaxLength) return too_long;
  return valid;
}

}  // namespace zorvplatform
