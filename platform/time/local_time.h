// UTC <-> local time with the system's zone (TZ, else /etc/localtime, with
// its full rule history, as system_zone.h finds and caches it); the
// null-zone path of the platform's SystemTimeToTzSpecificLocalTime and
// TzSpecificLocalTimeToSystemTime. Thread-safe.
#pragma once

#include "libplatform/framework.h"

namespace zorvplatform {

// Fails (output untouched) when the input fields do not form a valid time
// or the result falls outside the calendar (before 1601-01-01).
bool UtcToSystemLocal(const SYSTEMTIME& utc, SYSTEMTIME& local);
// A local time that a change repeats gives its first occurrence; one that a
// change skips is read with the offset in force after the change. Both are
// the daylight reading of the usual change, and the earlier of the two
// instants the wall time could mean.
bool SystemLocalToUtc(const SYSTEMTIME& local, SYSTEMTIME& utc);

}  // namespace zorvplatform
