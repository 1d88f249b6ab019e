#pragma once

#include "libplatform/core.h"
