// The system zone as a cached ZoneHistory: the zone TZ names, else
// /etc/localtime, read with the library's own TZif reader.
#pragma once

#include "platform/time/tzif.h"

namespace zorvplatform::tz {

// The system zone's full history. TZ is found as the C library finds it: a
// leading ":" is dropped; an empty value is UTC; a path (leading "/") or a
// name inside $TZDIR (else /usr/share/zoneinfo) is read as a TZif file;
// failing that, the value is read as a POSIX rule string
// ("CET-1CEST,M3.5.0,M10.5.0/3"); failing that too, the zone is UTC. Without
// TZ, /etc/localtime is read, and a missing or unreadable file is UTC.
//
// A changed TZ is seen at the next call: its value is compared on every
// call. So is a TZDIR changed by setenv, putenv or unsetenv (its string is
// compared when the environment entry changes). A replaced zone file (its
// device, inode, size or times) is seen within a second: the file's identity
// is checked at the first call of each wall-clock second.
//
// Thread-safe. The reference stays valid until the calling thread calls
// again; a new zone replaces the cached one under a lock that readers only
// take when something changed.
const ZoneHistory& SystemZoneHistory();

}  // namespace zorvplatform::tz
