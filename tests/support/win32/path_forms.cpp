/*
 * Windows forms of test paths: NativeSeparators turns each "/" into "\", SystemForm swaps the two
 * separators in narrow or 16-bit text, and MissingDriveRoot returns a root such as "X:\" for a
 * letter from Y down to D with no volume, or an empty string when every letter is taken.
 */
#include "tests/support/path_forms.h"

#include <windows.h>

#include <algorithm>

namespace testsupport {

bool HoldsHere(On on) { return on != On::Linux; }

std::string NativeSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

namespace {

template <typename Text>
Text Swapped(Text text) {
  for (auto& c : text) {
    if (c == '/')
      c = '\\';
    else if (c == '\\')
      c = '/';
  }
  return text;
}

}  // namespace

zorvplatform::WString SystemForm(zorvplatform::WStringView text) {
  return Swapped(zorvplatform::WString(text));
}
std::string SystemForm(std::string text) { return Swapped(std::move(text)); }

std::string MissingDriveRoot() {
  const DWORD drives = GetLogicalDrives();
  // From the end: the first letters are the ones most often taken.
  for (int letter = 'Y'; letter >= 'D'; --letter) {
    if ((drives & (1u << (letter - 'A'))) != 0) continue;
    const std::string root = std::string(1, static_cast<char>(letter)) + ":\\";
    // A letter missing from the bitmask is checked once more by its root: DRIVE_NO_ROOT_DIR says
    // nothing is mounted there.
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) return root;
  }
  return {};
}

}  // namespace testsupport
