// Paths and files: CPath, drive information and CPathValidator (path.h);
// file and directory operations, CFileSearch and CFileLock (files.h).
#pragma once

#include "libplatform/core.h"
#include "libplatform/files.h"
#include "libplatform/path.h"
