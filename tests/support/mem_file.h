// The fuzz targets' name for the in-memory file.
#pragma once

#include "tests/support/memory_file.h"

namespace testsupport {
using MemFile = MemoryFile;
}  // namespace testsupport
