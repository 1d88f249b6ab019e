// CPathValidator: normalises a path and says whether callers may use it.
#include "libplatform/path.h"

namespace zorvplatform {
namespace {

constexpr WCHAR kSeparator = _T('/');
constexpr WCHAR kForeignSeparator = _T('\\');
constexpr int kMaxLength = MAX_PATH;
// Characters that no portable name may hold; the colon is tested apart.
constexpr WCHAR kForbiddenCharacters[] = {_T('?'), _T('>'), _T('<'), _T('|'), _T('*'), _T('"'), 0};

bool BeginsWithTwoSeparators(const CString& path) {
  return path.GetLength() >= 2 && path[0] == kSeparator && path[1] == kSeparator;
}

// Exactly `//server/share`, with no further component.
bool IsServerShare(const CString& path) {
  if (!BeginsWithTwoSeparators(path) || path.GetLength() < 5 || path[2] == kSeparator) return false;
  zorvplatform::WStringView text = path.View();
  std::size_t share = text.find(kSeparator, 2);
  return share != zorvplatform::WStringView::npos && share + 1 < text.size() &&
         text.find(kSeparator, share + 1) == zorvplatform::WStringView::npos;
}

bool IsRoot(const CString& path) { return path.GetLength() == 1 && path[0] == kSeparator; }

bool IsSeparatorOnly(const CString& path) {
  return path.GetLength() == 1 && (path[0] == kSeparator || path[0] == kForeignSeparator);
}

}  // namespace

CPathValidator::validation_result CPathValidator::Validate(CString& path, flags f, IDriveInfo& drives) {
  path.Trim();
  // The root "/" is a complete path on Linux, as a drive root is elsewhere.
  if (path.GetLength() < 2 && !IsSeparatorOnly(path)) return too_short;

  path.Replace(kForeignSeparator, kSeparator);
  const bool unc = BeginsWithTwoSeparators(path);
  while (path.Replace(_T("//"), _T("/")) > 0) {
    if (path.GetLength() < 2) return too_short;
  }
  if (unc) path.Insert(0, kSeparator);

  if (!IsRoot(path)) {
    path.TrimRight(kSeparator);
    if (path.GetLength() < 2) return too_short;
  }
  if (path[path.GetLength() - 1] == _T(':') || IsServerShare(path)) path += kSeparator;

  if (path.GetLength() > kMaxLength) return too_long;
  if (path.ReverseFind(_T(':')) > 1 || path.FindOneOf(kForbiddenCharacters) >= 0) return invalid_characters;

  if (path[0] != kSeparator) return (f & allow_relative) != 0 ? valid : relative_not_allowed;

  if (!BeginsWithTwoSeparators(path)) {
    const int type = drives.QueryDriveType(path);
    if (type == IDriveInfo::not_a_drive_path) return drive_query_failed;
    if (type == IDriveInfo::network && (f & allow_network_drive) == 0) return network_not_allowed;
    if (type == IDriveInfo::removable && (f & allow_removable_drive) == 0) return removable_not_allowed;
    if (type == IDriveInfo::undetermined) return drive_not_found;
    if (type >= IDriveInfo::removable && type <= IDriveInfo::network) return valid;
    return unsupported_drive_type;
  }

  if (path.GetLength() < 3) return too_short;
  if ((f & allow_unc) == 0) return network_not_allowed;
  if (path.ReverseFind(kSeparator) < 3) return invalid_form;  // "//server" has no share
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
