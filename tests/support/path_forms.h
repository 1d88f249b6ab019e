// The forms of the system's paths, for tests whose cases differ between the
// systems: "/" separates and the root "/" is the drive root on Linux; "\"
// separates (and "/" is taken for it) and drives are "C:\" on Windows. One
// implementation per system in tests/support/<backend>/path_forms.cpp.
#pragma once

#include <string>

#include "libplatform/framework.h"

namespace testsupport {

// Which systems a case of a table holds on.
enum class On { Both, Linux, Windows };
bool HoldsHere(On on);

// A path written with "/" (a TempDir path, say) with the system's own
// separator: every "/" becomes "\" on Windows; unchanged on Linux.
std::string NativeSeparators(std::string path);

// Text of a case written in the Linux form, read in this system's: on
// Windows "/" and "\" trade places (each is the other system's separator);
// unchanged on Linux. A case about separators holds alike on both systems
// this way; cases about roots and drive letters are written per system.
zorvplatform::WString SystemForm(zorvplatform::WStringView text);
std::string SystemForm(std::string text);

// The root of a drive that does not exist ("B:\" when no drive B is
// mounted, say); empty where drives have no letters or every letter is taken.
std::string MissingDriveRoot();

}  // namespace testsupport
