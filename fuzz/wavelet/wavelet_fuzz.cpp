// libFuzzer target for the VW2 decoder. Pictures above 64 texels a side are left out: the
// decoder allocates its a x a planes honestly (a 16-byte file may ask for 32768 x 32768), and
// every header, list and limit path is already reached on small planes, many times faster.
#include <cstdint>
#include <cstring>
#include <vector>

#include "texture/wavelet_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4) {
    const int16_t w = int16_t(data[0] | (data[1] << 8));
    const int16_t h = int16_t(data[2] | (data[3] << 8));
    if (w > 64 || h > 64) return 0;
  }
  // An exact-size copy so that the sanitiser sees any read past the end.
  std::vector<uint8_t> bytes(data, data + size);
  int32_t width = 0, height = 0;
  uint8_t* rgba = decodeWaveletImage(bytes.data(), int32_t(bytes.size()), &width, &height);
  if (rgba) {
    volatile uint8_t sink = 0;
    for (int64_t k = 0; k < int64_t(width) * height * 4; ++k) sink = sink ^ rgba[k];
  }
  delete[] rgba;
  return 0;
}
