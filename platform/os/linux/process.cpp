// Linux: the executable, processors, identifiers, default locale and random
// bytes.
#include "platform/os/process.h"

#include <sched.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/linux/unix_io.h"

namespace zorvplatform::os {

Result<std::string> ExecutablePath() {
  char buffer[PATH_MAX + 1];
  if (char* resolved = ::realpath("/proc/self/exe", buffer)) return std::string(resolved);
  ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return Status(n < 0 ? errno : ENOENT);
  return std::string(buffer, static_cast<size_t>(n));
}

unsigned int CpuCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned int>(n);
  }
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned int>(n) : 1;
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

unsigned long ThreadId() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

namespace {

// "de_DE.UTF-8@euro" -> "DE"; "C", "POSIX" and "en" have no territory.
std::string TerritoryOf(const std::string& locale) {
  auto underscore = locale.find('_');
  if (underscore == std::string::npos) return {};
  auto end = locale.find_first_of(".@", underscore);
  return locale.substr(underscore + 1, end == std::string::npos ? std::string::npos : end - underscore - 1);
}

// The LANG value of a system locale file (KEY=value lines, the value
// perhaps quoted); empty when there is none.
std::string LangFromFile(const char* path) {
  std::string text;
  if (linux_backend::ReadFileStart(path, 65536, true, text) != 0) return {};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.substr(0, 5) != "LANG=") continue;
    std::string value(line.substr(5));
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

Status RandomBytes(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    ssize_t n = linux_backend::RetryOnInterrupt([&] { return ::getrandom(out, count, 0); });
    if (n < 0) return Status(errno);
    out += n;
    count -= static_cast<std::size_t>(n);
  }
  return Status();
}

}  // namespace zorvplatform::os
