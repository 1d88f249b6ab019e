/*
 * Portable parts of the test helpers: removing a TempDir and accessing its files, waiting on
 * conditions and on children, hex dumps, and UTF-8 conversions for CString. File paths go through
 * FsPath, so the system's own implementation decides how a UTF-8 name becomes a filesystem path.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process_support.h"

// The parts that need the system are in tests/support/<backend>/.
namespace testsupport {

TempDir::~TempDir() {
  // When borrowed_ is set, the directory is left in place.
  if (borrowed_) return;
  std::error_code ec;
  // Make everything removable first (tests may drop write permission).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Directories reached through links are skipped, so permissions outside the tree stay
    // unchanged; every error goes into ec, so the destructor does not throw.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The iterator does not visit the root itself, so its permissions are added separately.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(path_, ec);
}

CString TempDir::WPath(const std::string& name) const { return W(Path(name)); }

void TempDir::MakeDir(const std::string& name) const {
  std::error_code ec;
  // An existing directory also counts as a failure, since create_directory then returns false.
  if (!std::filesystem::create_directory(FsPath(Path(name)), ec))
    ADD_FAILURE() << "cannot create " << Path(name);
}

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(FsPath(Path(name)), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::ReadFile(const std::string& name) const {
  std::ifstream in(FsPath(Path(name)), std::ios::binary);
  std::stringstream ss;
  // A file that cannot be opened gives an empty string.
  ss << in.rdbuf();
  return ss.str();
}

bool LinkExists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The temporary is waited on before it is destroyed, so its destructor finds no child left to
// kill.
int RunInChildProcess(const std::function<int()>& body) { return ChildProcess(body).Wait(); }

bool WaitForChild(const ChildProcess& child, const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition is asked once more after the child has ended: what it
    // did last may be what the condition waits for.
    const bool running = child.Running();
    if (condition()) return true;
    if (!running || std::chrono::steady_clock::now() >= deadline) return false;
    // The condition is polled every 5 milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    // Bytes are separated by single spaces: the bytes "ab" followed by 0x01 give "61 62 01".
    std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", c);
    out += b;
  }
  return out;
}

std::string Hex16(zorvplatform::WStringView units) {
  std::string out;
  char b[8];
  for (WCHAR c : units) {
    std::snprintf(b, sizeof b, out.empty() ? "%04x" : " %04x", static_cast<unsigned>(c));
    out += b;
  }
  return out;
}

std::string U8(const CString& text) { return zorvplatform::NameToUtf8(text.View()); }
CString W(const std::string& utf8) { return zorvplatform::NameFromUtf8(utf8); }

}  // namespace testsupport

// gtest prints CString values through this overload in failure messages, showing the UTF-8 text
// followed by its UTF-16 units in hex.
void PrintTo(const CString& text, std::ostream* os) {
  *os << '"' << testsupport::U8(text) << "\" [" << testsupport::Hex16(text.View()) << ']';
}
