// The zone source: the time zones the system knows, each zone's rules, and
// the system's zone setting.
//
// This is the one place that interprets the system's zone setting and reads
// the system's zone store. What it hands out is the same on every system, so
// the catalogue and the conversions above it do not know where it came from.
// Keys and names are UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace zorvplatform::os {

// A zone's rules: the offset in force before its first change, the changes
// of its history (each instant and the offset from then on), and the annual
// rule that holds after the last change.
struct ZoneData {
  std::int32_t initialOffset = 0;           // seconds east of UTC
  std::vector<std::int64_t> changeTimes;    // seconds since 1970-01-01 UTC, strictly ascending
  std::vector<std::int32_t> changeOffsets;  // seconds east of UTC, one per change
  // The annual rule in the rule-string form "STD offset [DST [offset]
  // [,start[/time],end[/time]]]", offsets west of UTC, dates as Mm.w.d, Jn or
  // n ("CET-1CEST,M3.5.0,M10.5.0/3", "<+0530>-5:30"); empty when the last
  // offset holds for good. It is handed on as text: the reader of this
  // structure parses it, and data whose rule does not parse is not a zone.
  std::string annualRule;
  // The name the system shows for the zone; empty when the system has none
  // (the catalogue then makes one from the key).
  std::string displayName;

  bool operator==(const ZoneData&) const = default;
};

// The two forms of zone keys: IANA names ("Europe/Berlin") and Windows zone
// names ("W. Europe Standard Time").
enum class ZoneKeyForm { Iana, Windows };

// The system's zones and what its zone setting names, read together.
struct ZoneList {
  // The form of the system's keys.
  ZoneKeyForm form = ZoneKeyForm::Iana;
  // Every zone once (aliases are not separate zones), in the system's order.
  std::vector<std::string> keys;
  // Other names of the zones, each with the key it stands for (not
  // necessarily among `keys`), as far as the system knows them.
  std::map<std::string, std::string> aliases;
  // The key that the zone setting names, aliases followed; empty when it
  // names none. It need not be among `keys`.
  std::string systemKey;
  // The rules of the zone the setting points at, when it points at a zone's
  // data (a zone file) that may hold no key or a key not listed: the first
  // listed zone with equal data is the system's. nullopt otherwise.
  std::optional<ZoneData> systemData;
  // The release of the zone data ("2025b" on Linux); empty when the system
  // does not say.
  std::string dataVersion;
};

// Reads the system's zone list and zone setting. An unreadable store gives
// an empty list.
ZoneList ListZones();

// The rules of the zone that `key` names. Fails for a key the system does
// not know (or that is no safe name) and for data that cannot be read or is
// malformed; kErrorNotFound for a missing zone, kErrorInvalidArgument for
// malformed data.
Result<ZoneData> ReadZone(std::string_view key);

// The system's zone for conversions, as the zone setting is now.
struct SystemZone {
  // Changes whenever the setting or the data it points at has changed
  // since the last call (of any thread); never 0.
  std::uint64_t generation = 0;
  // Its rules; a setting that cannot be read gives UTC (no changes, an
  // empty rule, offset 0).
  ZoneData data;
};

// The system's zone. The setting is compared with the one last read on
// every call, so a change is seen at the next call; a change of the data
// the setting points at (a zone file replaced) is seen within a second.
// Thread-safe, and cheap (no lock, no shared write) while nothing changed.
// The reference stays valid until the calling thread calls again.
const SystemZone& CurrentSystemZone();

}  // namespace zorvplatform::os
