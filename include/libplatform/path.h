// Path values (CPath), drive information and path validation.
#pragma once

#include "libplatform/core.h"
