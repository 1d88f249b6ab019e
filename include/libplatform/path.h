// Path values (CPath), drive information and path validation.
//
// Linux: `/` is the only separator. The backslash is a character that a
// portable name may not hold; the validator turns it into `/`. A path is
// absolute when it begins with `/`; `//server/share` takes the place of a
// Windows server share, and the "drive" of an absolute path is the mounted
// file system that holds it. Windows: the forms are the system's own, `\`
// separating, `C:\` drive roots and `\\server\share` (docs/windows.md has the table of
// differences has the details).
#pragma once

#include "libplatform/core.h"

namespace zorvplatform {

// ---------------------------------------------------------------------------
// CPath: one path as text, trimmed of white space at construction and never
// changed afterwards. Only `/` separates components. Queries are pure text
// operations, safe on any input; only IsExist touches the file system. A
// CPath is a value: copies (moves too) copy the text, and one object may be
// read from several threads at once.
class PLATFORM_API CPath {
 public:
  // Holds `path` trimmed of white space; copies and moves copy the text.
  CPath(CString path);  // NOLINT: implicit, as callers expect
  CPath(const CPath& other);
  CPath(CPath&& other);                  // copies; the source keeps its text
  CPath& operator=(const CPath& other);  // copies the text
  CPath& operator=(CPath&& other);       // copies; the source keeps its text
  ~CPath();

  // The text before the last `/`; "/" when that `/` is the first character;
  // empty when there is none. "/dir/a.txt" gives "/dir".
  CString GetFolder() const;
  // The last component without its extension, trimmed of white space. A dot
  // at index 0 of the whole path does not start an extension (".profile"),
  // a dot right after `/` does ("dir/.profile" has an empty base name).
  CString GetFileBaseName() const;
  // The text after the last dot of the last component, without the dot;
  // empty when that component has no dot. Not trimmed.
  CString GetFileExtension() const;
  // True when `base` + path (plainly concatenated) names an existing file or
  // directory.
  bool IsExist(CString base) const;
  // True when the (trimmed) text is empty.
  bool IsEmpty() const;
  // True when the path has no folder part but has a base name.
  bool IsFileName() const;
  // `base` + path, plainly concatenated: the caller supplies any separator.
  CString GetPath(CString base) const;
  // True when the path holds one of * ? | < > " or the backslash.
  bool HasInvalidCharacters() const;
  // True when the path begins with `/` (Linux has no drive letters).
  bool IsAbsolute() const;
  // True when the path is not absolute (see IsAbsolute).
  bool IsRelative() const;

 private:
  CString m_path;
};

// ---------------------------------------------------------------------------
// Drive information: the type of the drive a path lies on. Validation asks
// an IDriveInfo, so that a substitute can stand in for the system.
class PLATFORM_API IDriveInfo {
 public:
  // What QueryDriveType answers.
  enum drive_type : int {
    not_a_drive_path = -1,  // not an absolute path, or a `//server/...` path
    undetermined = 0,       // the file system could not be examined
    removable = 1,
    fixed = 2,
    network = 3,
    cdrom = 4,
    ramdisk = 5,
  };

  virtual ~IDriveInfo();
  // A drive_type code for `path`. Substitutes may answer any value; the
  // validator refuses cdrom, ramdisk and values outside -1 to 5 as
  // unsupported drives.
  virtual int QueryDriveType(const CString& path) = 0;
};

// The system's drive information. For an absolute path (not `//...`) it
// examines the mounted file system holding the path's nearest existing
// ancestor: removable when its block device is flagged removable in sysfs,
// network for NFS, SMB/CIFS, 9p, AFS, Ceph, Coda and network FUSE systems,
// cdrom for ISO 9660 and UDF, ramdisk for tmpfs and ramfs, fixed otherwise.
// Paths that are not absolute, or begin with `//`, are not_a_drive_path. The
// class keeps the interface's name on every platform. It holds no state and
// may be asked from several threads at once.
class PLATFORM_API CWin32PathInfo : public IDriveInfo {
 public:
  int QueryDriveType(const CString& path) override;
};

// The process-wide CWin32PathInfo, made on first use (thread-safe) and alive
// until the library is unloaded.
PLATFORM_API IDriveInfo& GetDriveInfo();

// Bytes available to the calling (unprivileged) user on the file system that
// holds `path`, which must exist; all bits set (~0ull) on failure.
PLATFORM_API unsigned long long GetFreeDiskSpaceFromPath(const CString& path);

// ---------------------------------------------------------------------------
// CPathValidator: normalises a path in place and says whether it is
// acceptable under the caller's rules. Nothing throws.
//
// Normalisation: white space is trimmed, every backslash becomes `/`, runs
// of `/` collapse to one (a leading `//` is kept), trailing `/` are removed,
// and one `/` is put back after a trailing colon or after exactly
// `//server/share`. The root `/` stays as it is. The path keeps the steps
// taken before a rejection: callers that need the text as it was pass a copy.
//
// Forms: relative (not beginning with `/`), drive (absolute, not `//`), and
// UNC (`//server/share...`). Names must be portable: at most 260 characters,
// none of ? > < | * " and no colon after index 1.
class PLATFORM_API CPathValidator {
 public:
  // What Validate accepts beyond local fixed drives; combine with |.
  enum flags : unsigned int {
    allow_unc = 2,
    allow_network_drive = 4,
    allow_removable_drive = 8,
    allow_relative = 16,  // relative paths pass without further checks
  };

  // The outcome of a validation.
  enum validation_result : int {
    valid = 0,
    drive_not_found = 1,     // drive type undetermined
    too_short = 2,           // below 2 characters, or a UNC path below 3
    too_long = 3,            // above 260 characters
    invalid_characters = 4,  // a colon after index 1, or ? > < | * "
    relative_not_allowed = 5,
    removable_not_allowed = 6,
    network_not_allowed = 7,     // a network drive, or a UNC path without allow_unc
    invalid_form = 8,            // a UNC path without a share part
    drive_query_failed = 9,      // the drive source did not take it for a drive path
    unsupported_drive_type = 10  // cdrom, ramdisk or an unknown type
  };

  // The validator holds no state: assignment changes nothing.
  CPathValidator& operator=(const CPathValidator&) { return *this; }
  CPathValidator& operator=(CPathValidator&&) noexcept { return *this; }

  // Normalises `path` and classifies it, asking `drives` about drive paths.
  static validation_result Validate(CString& path, flags f, IDriveInfo& drives);
  // Validate with network and removable drives allowed and the system's
  // drive information, reporting drive_not_found, removable_not_allowed and
  // unsupported_drive_type as valid: the path's form alone.
  static validation_result ValidateSyntax(CString& path, flags f);
  // too_short below 2 characters, too_long above 260, else valid; the text
  // is taken as it is (white space counts).
  static validation_result ValidateLength(const CString& path);
};

// Both sets of flags.
constexpr CPathValidator::flags operator|(CPathValidator::flags a, CPathValidator::flags b) {
  return static_cast<CPathValidator::flags>(static_cast<unsigned int>(a) | static_cast<unsigned int>(b));
}

}  // namespace zorvplatform
