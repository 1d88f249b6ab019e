// The system zone as a cached ZoneHistory of the zone source's system zone.
#pragma once

#include "platform/time/zone_history.h"

namespace zorvplatform::tz {

// The system zone's full history (the zone source reads the zone setting
// and sees its changes; see platform/os/zone_source.h). Data whose rule
// string does not parse gives UTC.
//
// Thread-safe. The reference stays valid until the calling thread calls
// again; a new zone replaces the cached one under a lock that readers only
// take when something changed.
const ZoneHistory& SystemZoneHistory();

}  // namespace zorvplatform::tz
