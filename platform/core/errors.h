// The library's runtime handlers, for the framework layer's own checks.
#pragma once

namespace zorvplatform {

// The invalid-parameter handler: throws CException(-4). Bounded formatting
// and other checked framework calls report a bad argument through it.
[[noreturn]] void ReportInvalidParameter();

}  // namespace zorvplatform
