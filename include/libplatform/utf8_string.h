// The UTF-8 string CUtf8String: storage, decoding, wide conversion, case mapping.
#pragma once

#include "libplatform/core.h"
