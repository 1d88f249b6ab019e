// File and directory operations, text files, CFileSearch and CFileLock.
#pragma once

#include "libplatform/core.h"
