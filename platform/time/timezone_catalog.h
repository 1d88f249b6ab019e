// The pieces of the time-zone catalogue that need no system: the record a
// zone's data yields and its display name.
#pragma once

#include <string_view>

#include "libplatform/framework.h"
#include "platform/os/zone_source.h"
#include "platform/time/tzrule.h"

namespace zorvplatform::tz {

// The record of a zone for `year`: from its annual rule or, when it has
// none, the fixed offset in force after its last change. False for a rule
// string that does not parse.
bool ZoneRuleFromData(const os::ZoneData& data, int year, ZoneRule& rule);

// "(UTC+01:00) Central European Time (Berlin)": the standard offset and
// `name`.
CString DisplayNameOf(const ZoneRule& rule, std::string_view name);

}  // namespace zorvplatform::tz
