// The regional date and time settings behind FormatTime and FormatDate: the
// keys of the profile section "intl", from the user's locale, overridden key
// by key by the [intl] section of the user's profile (both from the regional
// source, platform/os/regional_source.h).
#pragma once

#include "libplatform/framework.h"

namespace zorvplatform {

struct RegionalFormat {
  int dateOrder = 0;    // "iDate": 0 month-day-year, 1 day-month-year, 2 year-month-day
  int clock = 0;        // "iTime": 0 the 12-hour clock, else 24-hour
  int leadingZero = 0;  // "iTLZero": non-zero pads the hour with 0
  WCHAR dateSeparator[2] = {};
  WCHAR timeSeparator[2] = {};
  WCHAR shortDate[16] = {};
  WCHAR morning[8] = {};
  WCHAR afternoon[8] = {};
  int dayDigits = 0, monthDigits = 0, yearDigits = 0;
  WCHAR dateTemplate[16] = {};  // printf template for the date order's three fields
};

// Reads the settings afresh, with the defaults for keys no source gives.
RegionalFormat LoadRegionalFormat();

// The process-wide cache: loaded on first use and kept until
// RefreshDateTimeFormat. Returns a copy taken under the cache's lock.
RegionalFormat CachedRegionalFormat();

}  // namespace zorvplatform
