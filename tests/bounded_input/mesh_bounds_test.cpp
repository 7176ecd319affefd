// Meshes are bounded by their input: vertex and face counts are words of a topology header,
// and packed streams may hold many values in few bits, so the counts are believed only as far
// as decoding bears them out. Each small file below claims far more than it holds; it is
// loaded and pre-decoded in a child process whose peak resident memory is measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/bounded_input/claiming_scenes.h"
#include "tests/bounded_input/peak_memory.h"

namespace {

constexpr int64_t kMegabyte = 1 << 20;
constexpr int64_t kSmallInputBudget = 64 * kMegabyte;
constexpr int64_t kAddressLimit = int64_t(3) << 30;

TEST(MeshBounds, CountsTheDataCannotBearOutCostWhatTheDataHolds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loads;
    std::string line;
  } cases[] = {
      {"vertex keys", claiming::VertexKeys(2000), true,
       "Error: object 'claims' key 0: vertices: packed data runs past its end. The object is not drawn.\n"},
      {"faces", claiming::Faces(50), true,
       "Error: object 'faces49' key 0: faces: packed data runs past its end. The object is not drawn.\n"},
      {"track keys", claiming::TrackKeys(), false,
       "Error: track 'keys' counts 65535 keys, more than the 0 bytes left in the file can hold.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    const WorkCost cost = MeasureInChild(
        [&] {
          LoadedScene loaded = LoadBytes(c.bytes, true);
          std::fputs(loaded.output.c_str(), stderr);
          return loaded.ok;
        },
        kAddressLimit);
    if (!cost.ran) {
      ADD_FAILURE() << "the child died: " << cost.errors;
      continue;
    }
    EXPECT_EQ(cost.result, c.loads) << cost.errors;
    EXPECT_NE(cost.errors.find(c.line), std::string::npos) << cost.errors;
    EXPECT_LT(cost.peakGrowth, kSmallInputBudget);
    std::printf("%s: %zu bytes, peak +%.1f MB in %.3f s\n", c.name, c.bytes.size(),
                double(cost.peakGrowth) / kMegabyte, cost.seconds);
  }
}

}  // namespace
