// Linux backend: the descriptors behind text streams.
#pragma once

#include <string>
#include <string_view>

#include "libplatform/framework.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace zorvplatform::os::linux_backend {

// Opens a text file without share modes, as text streams are. Read needs an
// existing file and starts at its beginning. Write creates the file or
// empties it, leaving `start` (its byte-order mark) as its content, and
// writes on after it: an existing file gives up its content only once
// `start` is written over its beginning. Append creates the file or keeps
// it, writing `start` into a file that is new or empty, and writes at the
// end; `head` (when given) receives the first bytes (at most 4) that the
// file held before. A failure leaves the file as it was, and removes a file
// that this call created.
Result<FileHandle> OpenTextFile(const std::string& path, TextOpen mode, std::string_view start = {},
                                std::string* head = nullptr);

}  // namespace zorvplatform::os::linux_backend
