// DecodePng over arbitrary bytes in memory: it must return null or an image, and never read or
// write outside its buffers. The side limit is the player's (16384, what its offscreen context
// reports), so a header may claim a huge picture: the bound by the file's size has to hold.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tests/texture/memory_file.h"
#include "texture/png_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  int32_t width = 0;
  int32_t height = 0;
  const std::unique_ptr<uint8_t[]> texels = DecodePng(&file, &width, &height, kDefaultMaxImageSide);
  if (texels) {
    // Touch the whole result so a short allocation shows up.
    volatile uint8_t sum = 0;
    for (int64_t i = 0; i < int64_t(width) * height * 4; ++i) sum = uint8_t(sum + texels[i]);
  }
  return 0;
}
