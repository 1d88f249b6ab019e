// The regional source: the user's regional date and time settings, by key of
// the profile section "intl" ("iDate", "iTime", "iTLZero", "sDate", "sTime",
// "sShortDate", "s1159", "s2359").
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace zorvplatform::os {

// The values that the user's locale determines (UTF-8), by key. A key whose
// value the locale does not determine is left out; a locale without
// regional conventions of its own, or one the system lacks, gives none.
std::map<std::string, std::string> LocaleRegionalValues();

// The user's profile that overrides those values key by key: its bytes (an
// INI text whose [intl] section holds the overrides; UTF-16LE after a
// byte-order mark, else UTF-8), at most kMaxRegionalProfileBytes of them
// (a longer profile is cut there). Empty when there is none or it cannot be
// read.
inline constexpr std::size_t kMaxRegionalProfileBytes = 1 << 20;
std::string RegionalProfileBytes();

}  // namespace zorvplatform::os
