// libFuzzer target for the VW2 decoder at the player's own side limit (16384, what its offscreen
// context reports). A header may claim any size up to it, so the bound on memory and time has to
// come from the decoder itself: it sizes nothing by the header alone.
#include <cstdint>
#include <memory>
#include <cstring>
#include <vector>

#include "texture/wavelet_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that the sanitiser sees any read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  int32_t width = 0, height = 0;
  const std::unique_ptr<uint8_t[]> rgba =
      DecodeWaveletImage(bytes.data(), int32_t(bytes.size()), &width, &height, kDefaultMaxImageSide);
  if (rgba) {
    volatile uint8_t sink = 0;
    for (int64_t k = 0; k < int64_t(width) * height * 4; ++k) sink = sink ^ rgba[k];
  }
  return 0;
}
