// Zone records and display names of the time-zone catalogue.
#include "platform/time/timezone_catalog.h"

#include <cstdio>
#include <string>

namespace zorvplatform::tz {

// Uses the annual rule string when there is one; otherwise the record gets only a bias, with every
// other field zeroed.
bool ZoneRuleFromData(const os::ZoneData& data, int year, ZoneRule& rule) {
  if (!data.annualRule.empty()) {
    PosixTz posix;
    if (!ParsePosixTz(data.annualRule, posix)) return false;
    rule = RuleFromPosix(posix, year);
    return true;
  }
  rule = ZoneRule{};
  const std::int32_t offset = data.changeOffsets.empty() ? data.initialOffset : data.changeOffsets.back();
  // Rounds seconds east to the nearest minute, halves upward. Adding 30 and then flooring by 60
  // turns -3645 s into -3615, which truncates to -60 with remainder -15 and so floors to -61. The
  // bias is that value negated: 61 minutes.
  const std::int64_t seconds = std::int64_t{offset} + 30;
  rule.bias = -static_cast<std::int32_t>(seconds / 60 - (seconds % 60 < 0 ? 1 : 0));
  return true;
}

CString DisplayNameOf(const ZoneRule& rule, std::string_view name) {
  // bias and standardBias are minutes west, so their sum negated is the standard offset east; a
  // bias of -60 prints (UTC+01:00).
  const std::int64_t east = -(std::int64_t{rule.bias} + rule.standardBias);
  const std::int64_t magnitude = east < 0 ? -east : east;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "(UTC%c%02d:%02d) ", east < 0 ? '-' : '+',
                              static_cast<int>(magnitude / 60 % 10000), static_cast<int>(magnitude % 60));
  std::string utf8(text, static_cast<std::size_t>(n));
  utf8.append(name);
  return NameFromUtf8(utf8);
}

}  // namespace zorvplatform::tz
