// Time: the UTC time stamp CTimeStamp, its arithmetic and text forms, the
// calendar wrapper CSystemTime with UTC/local conversion, and the time-zone
// catalogue CTimeZone (timezone.h).
#pragma once

#include "libplatform/core.h"

#include "libplatform/timezone.h"
