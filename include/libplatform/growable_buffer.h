// The growable byte buffer CGrowableBuffer.
#pragma once

#include "libplatform/core.h"
