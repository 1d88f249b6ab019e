// The operating-system layer: the only code that includes Linux headers.
//
// It offers a few high-level operations to the families above it. Names
// cross it as UTF-8 bytes (see NameToUtf8/NameFromUtf8); errors come back as
// system error codes (errno values), never through errno itself. Each family
// that needs more of the system adds its own header here (os_<family>.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/error.h"

namespace zorvplatform::os {

// ---- files with share modes

enum class Access { Read, Write, ReadWrite };
enum class Sharing { None, DenyWrite, Exclusive };  // None: others may do anything

struct OpenRequest {
  Access access = Access::Read;
  Sharing sharing = Sharing::None;
  bool create = false;    // create when missing
  bool truncate = false;  // truncate to 0, under the exclusive lock, whatever the access
};

// Opens `path` (close-on-exec) and takes the share lock that emulates the
// requested sharing. A directory is refused with EISDIR; a lock held by
// another open fails with EWOULDBLOCK. Returns the descriptor, or -1 with
// `error` set.
int OpenShared(const std::string& path, const OpenRequest& request, int& error);
// Each returns 0 or a system error code.
int ReadFull(int fd, void* buffer, std::size_t count, std::size_t& done);
int WriteFull(int fd, const void* buffer, std::size_t count);
int Seek(int fd, std::int64_t offset, int from, std::uint64_t& position);
int FileLength(int fd, std::uint64_t& length);
int SetFileLength(int fd, std::uint64_t length);
int SyncFile(int fd);
int CloseFile(int fd);
// Removes a name that is not a directory (a symbolic link itself, never what
// it points to); a directory fails with EISDIR.
int RemoveFile(const std::string& path);
int RenameFile(const std::string& from, const std::string& to);

// ---- modules and process

// Load address of the module that holds `address`; null when none does.
void* ModuleBaseOf(const void* address);
// Path of the loaded module whose load address is `base` (the executable's
// for null); false when no loaded module has that address.
bool ModulePath(const void* base, std::string& path);
// Canonical path of the running executable; empty on failure.
std::string ExecutablePath();
unsigned int CpuCount();
unsigned long ProcessId();
unsigned long ThreadId();
// The territory of the default locale ("DE"), empty when there is none.
std::string DefaultLocaleTerritory();
// Fills `buffer` with random bytes from the system; false on failure.
bool RandomBytes(void* buffer, std::size_t count);

}  // namespace zorvplatform::os
