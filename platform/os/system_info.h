// What the start-up checks ask of the machine: the OS version and the physical memory.
#pragma once

#include <cstdint>

struct OsVersion {
  int32_t major = 0, minor = 0, build = 0;
};

struct MemoryStatus {
  uint64_t totalPhysical = 0;      // bytes
  uint64_t availablePhysical = 0;  // bytes
};

// The kernel release from uname ("6.1.0-13-amd64" gives 6, 1, 0).
bool QueryOsVersion(OsVersion* version);
// Parses a kernel release string the way QueryOsVersion does; false when it has no major number.
bool ParseKernelRelease(const char* release, OsVersion* version);
// Total physical memory from sysinfo; available memory is the kernel's MemAvailable estimate
// (free memory plus the caches it can drop), which is what "free" means to a user. Kernels
// without that line give sysinfo's free and buffer memory.
bool QueryMemoryStatus(MemoryStatus* status);
