// Linux: the zone database folder, zone files and the system zone setting.
#include "platform/os/os_tz.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zorvplatform::os {

const char* const kLocaltimePath = "/etc/localtime";

// TZDIR wins when it is set and non-empty; trailing slashes are trimmed but a lone "/" is kept, so
// "/zones//" becomes "/zones".
std::string ZoneInfoDir() {
  const char* dir = std::getenv("TZDIR");
  std::string result = (dir != nullptr && *dir != 0) ? dir : "/usr/share/zoneinfo";
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  int fd;
  do {
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the regular-file check then rejects.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= maxBytes;
  if (ok) {
    // The size may change under us: read up to one byte past the limit.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
      if (done > maxBytes) {
        ok = false;
        break;
      }
      // On a file that grew, the buffer doubles up to maxBytes + 1: with maxBytes 10 and a 4-byte
      // file it starts at 5, grows to 10, then 11, and reaching 11 bytes fails.
      if (done == bytes.size())
        bytes.resize(bytes.size() * 2 > maxBytes + 1 ? maxBytes + 1 : bytes.size() * 2);
    }
    // Any failure leaves bytes empty.
    bytes.resize(ok ? done : 0);
  }
  ::close(fd);
  return ok;
}

SystemZoneSetting ReadSystemZoneSetting() {
  SystemZoneSetting setting;
  // A TZ variable, even an empty one, is the whole setting; /etc/localtime is only consulted
  // without it.
  if (const char* tz = std::getenv("TZ"); tz != nullptr) {
    setting.hasTz = true;
    setting.tz = tz;
    return setting;
  }
  char target[4096];
  ssize_t n = ::readlink(kLocaltimePath, target, sizeof target);
  // readlink neither terminates the text nor reports truncation, so a result that fills the buffer
  // is discarded; a plain file leaves localtimeIsLink false.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof target) {
    setting.localtimeIsLink = true;
    setting.localtimeTarget.assign(target, static_cast<std::size_t>(n));
  }
  return setting;
}

}  // namespace zorvplatform::os
