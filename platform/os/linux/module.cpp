// Linux: loaded ELF objects, their load addresses and files.
#include "platform/os/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/os/process.h"

namespace zorvplatform::os {

namespace {

struct ModuleQuery {
  const void* base;
  std::string path;
  bool found = false;
};

// The load address of an object as dladdr reports it: the start of its
// lowest loadable segment.
std::uintptr_t LoadAddress(const dl_phdr_info* info) {
  std::uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && ph.p_vaddr < lowest) lowest = ph.p_vaddr;
  }
  if (lowest == UINTPTR_MAX) return 0;
  return (info->dlpi_addr + lowest) & ~(std::uintptr_t(::sysconf(_SC_PAGESIZE)) - 1);
}

}  // namespace

const void* ModuleBaseOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

Result<std::string> ModulePath(const void* base) {
  if (base == nullptr) return ExecutablePath();
  ModuleQuery query{base, {}};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* q = static_cast<ModuleQuery*>(data);
        if (LoadAddress(info) != reinterpret_cast<std::uintptr_t>(q->base)) return 0;
        q->found = true;
        q->path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        return 1;
      },
      &query);
  if (!query.found) return Status(ENOENT);
  // The main program is listed without a name.
  if (query.path.empty()) return ExecutablePath();
  return query.path;
}

}  // namespace zorvplatform::os
