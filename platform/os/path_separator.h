// The forms of the system's paths: what the system writes between a path's
// components, what it takes there, and how a path names a drive. The path
// family judges path text with these and nothing else, so that one set of
// rules reads as "\" and "C:\" on Windows and as "/" and "/" on Linux.
#pragma once

#include <cstddef>

#include "libplatform/framework.h"

namespace zorvplatform::os {

// '/' on Linux; '\' on Windows.
extern const WCHAR kPathSeparator;
// '/' on Linux; '\' and '/' on Windows.
bool IsPathSeparator(WCHAR c);

// The other system's separator: a character that portable names may not
// hold, and that normalising a path turns into kPathSeparator. '\' on Linux;
// '/' on Windows.
extern const WCHAR kForeignSeparator;

// Whether the path's second character is a drive's colon ("C:", "C:dir",
// "C:\dir"); any character may stand before it. Never on Linux, where drive
// letters mean nothing.
bool HasDriveDesignator(WStringView path);

// The length of the drive root that begins the path, 0 when it begins with
// none: 3 for a letter, ':' and '\' on Windows ("C:\"); 1 for a "/" that does
// not begin "//" on Linux, where the root plays the part of a drive root. A
// path with such a root has the drive-letter form.
std::size_t DriveRootLength(WStringView path);

}  // namespace zorvplatform::os
