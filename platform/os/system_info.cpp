/*
 * Reads the kernel version and memory sizes from Linux. QueryOsVersion passes the uname release to
 * ParseKernelRelease, which takes up to three numbers through a shared cursor, while
 * QueryMemoryStatus combines sysinfo with /proc/meminfo.
 */
#include "platform/os/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool ReadNumber(const char** cursor, int32_t* value) {
  const char* p = *cursor;
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    // Growth stops once v reaches the int32_t maximum, so a long run of digits cannot overflow,
    // yet its digits are still consumed.
    if (v < 0x7FFFFFFF) v = v * 10 + (*p - '0');
    ++p;
  }
  *value = int32_t(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
  *cursor = p;
  return true;
}

bool ParseKernelRelease(const char* release, OsVersion* version) {
  *version = OsVersion{};
  const char* p = release;
  if (!ReadNumber(&p, &version->major)) return false;
  // Parts that are absent stay 0: "6.1-rc2" gives 6, 1, 0, because the '-' ends the parse after
  // the minor number.
  if (*p == '.' && (++p, ReadNumber(&p, &version->minor)) && *p == '.') {
    ++p;
    ReadNumber(&p, &version->build);
  }
  return true;
}

bool QueryOsVersion(OsVersion* version) {
  utsname name;
  if (uname(&name) != 0) return false;
  return ParseKernelRelease(name.release, version);
}

static bool ReadMemAvailable(uint64_t* bytes) {
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, file)) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
      *bytes = uint64_t(kb) * 1024;
      found = true;
      break;
    }
  }
  std::fclose(file);
  return found;
}

bool QueryMemoryStatus(MemoryStatus* status) {
  struct sysinfo info;
  if (sysinfo(&info) != 0) return false;
  // sysinfo counts in units of mem_unit bytes; widening first keeps the product in 64 bits.
  status->totalPhysical = uint64_t(info.totalram) * info.mem_unit;
  if (!ReadMemAvailable(&status->availablePhysical))
    status->availablePhysical = (uint64_t(info.freeram) + info.bufferram) * info.mem_unit;
  return true;
}
