// Linux: errors, modules, process facts and randomness.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sched.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/os/os.h"

namespace zorvplatform::os {

namespace {

// `base` is the input; `path` and `found` are outputs. The struct travels through
// dl_iterate_phdr's data pointer because the callback is a captureless lambda.
struct ModuleQuery {
  const void* base;
  std::string path;
  bool found = false;
};

// The load address of an object as dladdr reports it: the start of its
// lowest loadable segment.
std::uintptr_t LoadAddress(const dl_phdr_info* info) {
  // Returns the lowest PT_LOAD p_vaddr plus dlpi_addr, rounded down to a page boundary. For
  // example, dlpi_addr 0x7f0000000000 with lowest vaddr 0x1040 and 4096-byte pages gives
  // 0x7f0000001000. An object without PT_LOAD segments yields 0.
  std::uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && ph.p_vaddr < lowest) lowest = ph.p_vaddr;
  }
  if (lowest == UINTPTR_MAX) return 0;
  return (info->dlpi_addr + lowest) & ~(std::uintptr_t(sysconf(_SC_PAGESIZE)) - 1);
}

}  // namespace

void* ModuleBaseOf(const void* address) {
  Dl_info info{};
  // Returns null when `address` lies in no loaded object.
  if (dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

// Returns false when no object starts at `base` or when no path could be found. A null `base`
// means the main executable.
bool ModulePath(const void* base, std::string& path) {
  if (base == nullptr) {
    path = ExecutablePath();
    return !path.empty();
  }
  ModuleQuery query{base, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* q = static_cast<ModuleQuery*>(data);
        if (LoadAddress(info) != reinterpret_cast<std::uintptr_t>(q->base)) return 0;
        q->found = true;
        q->path = info->dlpi_name != nullptr ? info->dlpi_name : "";
        // Returning 1 stops dl_iterate_phdr at the first matching object.
        return 1;
      },
      &query);
  if (!query.found) return false;
  // The main program is listed without a name.
  path = query.path.empty() ? ExecutablePath() : query.path;
  return !path.empty();
}

std::string ExecutablePath() {
  char buffer[PATH_MAX + 1];
  // realpath yields a resolved path. The readlink fallback returns raw link text that is not
  // NUL-terminated, so its length `n` is used. Both failing gives an empty string.
  if (char* resolved = realpath("/proc/self/exe", buffer)) return resolved;
  ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

unsigned int CpuCount() {
  cpu_set_t set;
  // The affinity mask counts the CPUs this process may run on. If that fails, the online count is
  // used, and the result is at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned int>(n);
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned int>(n) : 1;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

// SYS_gettid gives the kernel's thread id, which is not the pthread_t value.
unsigned long ThreadId() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

namespace {

// "de_DE.UTF-8@euro" -> "DE"; "C", "POSIX" and "en" have no territory.
std::string TerritoryOf(const std::string& locale) {
  // For "en_US", there is no '.' or '@', so everything after the underscore, "US", is returned.
  auto underscore = locale.find('_');
  if (underscore == std::string::npos) return {};
  auto end = locale.find_first_of(".@", underscore);
  return locale.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
}

// Only the first LANG= line counts. One leading and one trailing character are stripped when the
// value starts with a quote. An unreadable file or a missing line gives an empty string.
std::string LangFromFile(const char* path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("LANG=", 0) != 0) continue;
    std::string value = line.substr(5);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

}  // namespace

std::string DefaultLocaleTerritory() {
  // The process's default locale comes from its environment; the system's
  // configured default stands behind it.
  for (const char* name : {"LC_ALL", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return TerritoryOf(value);
  }
  for (const char* file : {"/etc/default/locale", "/etc/locale.conf"}) {
    std::string lang = LangFromFile(file);
    if (!lang.empty()) return TerritoryOf(lang);
  }
  return {};
}

bool RandomBytes(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    // getrandom may return fewer bytes than asked, so the loop continues from where it stopped.
    // Flags 0 block until the kernel's pool is initialised.
    ssize_t n = getrandom(out, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zorvplatform::os
