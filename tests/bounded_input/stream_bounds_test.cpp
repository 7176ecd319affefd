// Parameter streams are bounded by their own chunk: a composition of many layers whose every
// stream claims about as many keys as the whole file holds used to allocate the file's size once
// per stream, quadratic in its size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "composition/composition.h"
#include "tests/bounded_input/peak_memory.h"
#include "tools/vaec/vae_document.h"

namespace {

constexpr int64_t kMegabyte = 1 << 20;

TEST(StreamBounds, StreamsClaimingTheWholeFileCostNoMoreThanTheirChunks) {
  std::string layers;
  constexpr int kLayers = 2000;
  for (int i = 0; i < kLayers; ++i) {
    layers += std::string(i ? "," : "") +
              R"({"type": "solid", "color": "#102030", "end": 10, "streams": {"opacity": [[0, 1], [1, 1]]}})";
  }
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(CompileVaeJson(R"({"composition": {"end": 10, "layers": [)" + layers + "]}}", &bytes, &error)) << error;
  // Each opacity stream: chunk 7 of 32 bytes, 2 keys of 1 value. Make each claim the whole file.
  const int32_t claimed = int32_t(bytes.size() / 8) - 1;
  const uint8_t pattern[] = {7, 0, 0, 0, 32, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  int patched = 0;
  for (size_t at = 0; at + sizeof pattern <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, pattern, sizeof pattern) != 0) continue;
    std::memcpy(bytes.data() + at + 8, &claimed, 4);
    ++patched;
  }
  ASSERT_EQ(patched, kLayers);

  const WorkCost cost = MeasureInChild(
      [&] {
        std::fflush(stdout);
        if (!std::freopen("/dev/null", "w", stdout)) return false;
        Composition composition;
        return composition.LoadBuffer("streams.vae", bytes.data(), uint32_t(bytes.size()), false);
      },
      int64_t(3) << 30);
  ASSERT_TRUE(cost.ran) << cost.errors;
  EXPECT_TRUE(cost.result);
  // Before, every stream took the file's size: 2000 x 300 KB.
  EXPECT_LT(cost.peakGrowth, 64 * kMegabyte);
  std::printf("%d streams of %zu-byte claims: loaded in %.3f s, peak +%.1f MB\n", kLayers, bytes.size(), cost.seconds,
              double(cost.peakGrowth) / kMegabyte);
}

}  // namespace
