// The time-zone catalogue CTimeZone and explicit-zone conversion.
#pragma once

#include "libplatform/core.h"
