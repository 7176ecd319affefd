/*
 * Checks the parsing of kernel release strings against a table, and the live version and memory
 * queries against bounds loose enough for an ordinary machine.
 */
#include "platform/os/system_info.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, KernelReleases) {
  struct Case {
    const char* release;
    bool ok;
    int major, minor, build;
  };
  const Case cases[] = {
      {"6.1.0-13-amd64", true, 6, 1, 0},
      {"5.15.0", true, 5, 15, 0},
      {"6.1.76+rpt-rpi-v8", true, 6, 1, 76},
      {"4.19", true, 4, 19, 0},
      {"3", true, 3, 0, 0},
      {"99999999999999.1", true, 0x7FFFFFFF, 1, 0},
      {"", false, 0, 0, 0},
      {"linux", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The numbers are compared after a failed parse too, and must be 0 then. Missing parts also
    // read as 0, and an oversized one stops at the largest int.
    OsVersion v;
    EXPECT_EQ(ParseKernelRelease(c.release, &v), c.ok) << c.release;
    EXPECT_EQ(v.major, c.major) << c.release;
    EXPECT_EQ(v.minor, c.minor) << c.release;
    EXPECT_EQ(v.build, c.build) << c.release;
  }
}

TEST(SystemInfo, ThisMachine) {
  OsVersion v;
  ASSERT_TRUE(QueryOsVersion(&v));
  EXPECT_GE(v.major, 2);
  MemoryStatus m;
  ASSERT_TRUE(QueryMemoryStatus(&m));
  // 64 MiB, shifted in 64 bits.
  EXPECT_GT(m.totalPhysical, uint64_t(64) << 20);
  EXPECT_GT(m.availablePhysical, 0u);
  EXPECT_LE(m.availablePhysical, m.totalPhysical);
}

}  // namespace
