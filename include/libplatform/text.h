// Text and byte buffers: the UTF-8 string CUtf8String (utf8_string.h) and
// the growable byte buffer CGrowableBuffer (growable_buffer.h).
#pragma once

#include "libplatform/core.h"
#include "libplatform/growable_buffer.h"
#include "libplatform/utf8_string.h"
