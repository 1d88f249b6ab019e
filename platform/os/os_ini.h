// Linux: what INI files need beyond open-with-sharing.
#pragma once

#include <cstddef>
#include <string>

namespace zorvplatform::os {

// True when the open descriptor `fd` is the file that `path` names now (a
// saver may have renamed a new file over it since it was opened).
bool IsOpenFileAt(int fd, const std::string& path);

// True when the open file `fd` holds no bytes.
bool IsEmptyFile(int fd);


// Replaces the content of the file open as `fd` at `path` with `count`
// bytes, so that the path always names either the old or the new content:
// the bytes go to a new file in the same folder (holding an exclusive share
// lock, with the permission bits and, where allowed, the owner of the old
// file), which is flushed and renamed over the path; then the folder is
// flushed. A symbolic link is followed, so the link stays and its target is
// replaced. When the folder does not let a new file be created (EACCES,
// EPERM), the open file is rewritten in place instead. Returns 0 or a
// system error code; after a failure of the new file nothing of it is left
// and the old file is untouched.
int ReplaceFileContent(int fd, const std::string& path, const void* data, std::size_t count);

}  // namespace zorvplatform::os
