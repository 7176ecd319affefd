/*
 * Tests a claimed picture size before it is allocated: sides below 1 first, then sides over
 * maxSide, then the texel count against what the file can yield.
 */
#include "texture/image_limits.h"

#include <cstdio>

bool ImageSizeAllowed(const char* format, int64_t width, int64_t height, int32_t maxSide,
                      int64_t fileBytes, int64_t producibleTexels) {
  if (width < 1 || height < 1) {
    std::fprintf(stderr, "Error: %s: picture size %lldx%lld is not valid\n", format, (long long)width,
                 (long long)height);
    return false;
  }
  if (width > maxSide || height > maxSide) {
    std::fprintf(stderr, "Error: %s: picture of %lldx%lld is larger than a texture can be (%dx%d)\n",
                 format, (long long)width, (long long)height, maxSide, maxSide);
    return false;
  }
  // Both sides are now within a 32-bit maxSide, so the 64-bit product cannot overflow.
  const int64_t texels = width * height;
  // 256 x 256 is exactly 65536 texels and passes for any file; 257 x 256 must be producible.
  if (texels > kSmallImageTexels && texels > producibleTexels) {
    std::fprintf(stderr, "Error: %s: a file of %lld bytes cannot hold a picture of %lldx%lld\n", format,
                 (long long)fileBytes, (long long)width, (long long)height);
    return false;
  }
  return true;
}
