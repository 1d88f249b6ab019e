// Every family of the library in one include.
#pragma once

#include "libplatform/core.h"
#include "libplatform/fs.h"
#include "libplatform/ini.h"
#include "libplatform/monitor.h"
#include "libplatform/text.h"
#include "libplatform/time.h"
#include "libplatform/version.h"
