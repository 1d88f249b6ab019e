// The process environment.
//
// The system's zone setting is not read here: the zone source
// (zone_source.h) is the one place that interprets it.
#pragma once

#include <optional>
#include <string>

namespace zorvplatform::os {

// The value of the environment variable `name` (UTF-8); nullopt when it is
// not set. An empty value is a value.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace zorvplatform::os
