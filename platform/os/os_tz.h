// The operating-system side of the time-zone catalogue: where the zone
// database lives, reading its files, and the system's zone setting.
#pragma once

#include <cstddef>
#include <string>

namespace zorvplatform::os {

// The zone database folder: $TZDIR when it is set and not empty, else
// /usr/share/zoneinfo. No trailing slash (unless the value is "/").
std::string ZoneInfoDir();

// Reads a whole regular file (symbolic links are followed). False when it is
// missing, unreadable, not a regular file (a FIFO does not block the open),
// or longer than `maxBytes`.
bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// The system's zone setting as Linux keeps it: the TZ variable when it is
// set (possibly empty), else what /etc/localtime is: a symbolic link (its
// target as stored) or a regular file.
struct SystemZoneSetting {
  bool hasTz = false;
  std::string tz;
  bool localtimeIsLink = false;
  std::string localtimeTarget;
};
SystemZoneSetting ReadSystemZoneSetting();

// Path of the file that describes the system zone when it is not a link.
extern const char* const kLocaltimePath;

}  // namespace zorvplatform::os
