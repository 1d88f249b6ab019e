// printf-style formatting of 16-bit text (see CString::Format).
#pragma once

#include <cstdarg>
#include <string>

#include "libplatform/framework.h"

namespace zorvplatform::detail {

// Appends the formatted text to `out`. Never reads past the format's
// terminator; an incomplete or unknown conversion is copied as it stands.
void FormatInto(zorvplatform::WString& out, const WCHAR* format, va_list args);

}  // namespace zorvplatform::detail
