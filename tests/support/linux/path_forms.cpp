/*
 * Linux forms of the path helpers: every case except Windows-only ones holds here, paths and case
 * text pass through unchanged, and no drive root is missing.
 */
#include "tests/support/path_forms.h"

namespace testsupport {

bool HoldsHere(On on) { return on != On::Windows; }

std::string NativeSeparators(std::string path) { return path; }

zorvplatform::WString SystemForm(zorvplatform::WStringView text) { return zorvplatform::WString(text); }
std::string SystemForm(std::string text) { return text; }

std::string MissingDriveRoot() { return {}; }

}  // namespace testsupport
