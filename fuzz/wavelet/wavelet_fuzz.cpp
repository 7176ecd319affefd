// libFuzzer target for the VW2 decoder, at the texture limit the player passes in. A VW2 file
// of a few bytes may legally describe a flat picture of any size, and decoding one at the
// player's 16384 a side takes gigabytes, which is what it needs; here the side is held to 1024,
// whose planes and picture fit the fuzzer's 1 GB and, instrumented and with every target running
// at once, its 2 s (a flat 2048 x 1539 picture took 2.6 s), so that any other cost stands out.
#include <cstdint>
#include <cstring>
#include <vector>

#include "texture/wavelet_image.h"

namespace {
constexpr int32_t kMaxSide = 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that the sanitiser sees any read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  int32_t width = 0, height = 0;
  uint8_t* rgba = decodeWaveletImage(bytes.data(), int32_t(bytes.size()), &width, &height, kMaxSide);
  if (rgba) {
    volatile uint8_t sink = 0;
    for (int64_t k = 0; k < int64_t(width) * height * 4; ++k) sink = sink ^ rgba[k];
  }
  delete[] rgba;
  return 0;
}
