// libFuzzer target for the VW2 decoder, through the limit the player passes in. A VW2 file of a
// few bytes may legally describe a flat picture of any size, and decoding one at the player's
// 16384 a side takes gigabytes and seconds, which is what it needs. Here the side is held to
// 512: the comparison tracing of the fuzz build makes the transform's loops about five times
// slower, and a 552 x 232 picture (1024 x 1024 planes) took 1 to 1.8 s of the fuzzer's 2 with
// every target running, so that any cost beyond what the picture needs stands out.
#include <cstdint>
#include <cstring>
#include <vector>

#include "texture/wavelet_image.h"

namespace {
constexpr int32_t kMaxSide = 512;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that the sanitiser sees any read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  int32_t width = 0, height = 0;
  uint8_t* rgba = DecodeWaveletImage(bytes.data(), int32_t(bytes.size()), &width, &height, kMaxSide);
  if (rgba) {
    volatile uint8_t sink = 0;
    for (int64_t k = 0; k < int64_t(width) * height * 4; ++k) sink = sink ^ rgba[k];
  }
  delete[] rgba;
  return 0;
}
