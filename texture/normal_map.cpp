/*
 * Turns a picture into a normal map in place, taking the mean of R, G and B as height and the
 * differences to neighbouring texels as slopes. The fourth byte is left alone. When the owner's
 * mip is set, the unnormalised vectors are also kept in t->normals, where BuildMipmaps can use
 * them.
 */
#include "texture/normal_map.h"

#include <cmath>
#include <memory>

#include "texture/texture.h"
#include "texture/texture_manager.h"

void HeightToNormal(Texture* t, uint8_t* texels, int32_t width, int32_t height, float scale) {
  if (!t || !texels || width <= 0 || height <= 0) return;
  const size_t count = size_t(width) * height;
  // Heights need their own copy because the loop overwrites texels that later neighbours still
  // read.
  std::unique_ptr<uint8_t[]> heights(new uint8_t[count]);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = texels + i * 4;
    heights[i] = uint8_t((p[0] + p[1] + p[2]) / 3);
  }
  const bool keepNormals = t->owner && t->owner->mip;
  if (keepNormals && !t->normals) t->normals.reset(new float[count * 3]);
  float* normals = keepNormals ? t->normals.get() : nullptr;
  for (int32_t y = 0; y < height; ++y) {
    // Wraps the last row to the first, so 255 + 1 becomes 0 for height 256. The mask works only
    // for power-of-two sides.
    const int32_t y1 = (y + 1) & (height - 1);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t x1 = (x + 1) & (width - 1);
      const int32_t c = heights[size_t(y) * width + x];
      const int32_t right = heights[size_t(y) * width + x1];
      const int32_t up = heights[size_t(y1) * width + x];
      const int32_t diagonal = heights[size_t(y1) * width + x1];
      // Heights 100, right 90 and diagonal 80 give (200 - 170) >> 1 = 15.
      const int32_t gx = (2 * c - right - diagonal) >> 1;
      const int32_t gy = (2 * c - up - diagonal) >> 1;
      const size_t i = size_t(y) * width + x;
      if (normals) {
        normals[i * 3] = float(gx);
        normals[i * 3 + 1] = float(gy);
        normals[i * 3 + 2] = scale;
      }
      const float length = std::sqrt(float(gx * gx + gy * gy) + scale * scale);
      uint8_t* p = texels + i * 4;
      p[0] = uint8_t(int32_t(float(gx) / length * 127.0f + 128.0f));
      p[1] = uint8_t(int32_t(float(gy) / length * 127.0f + 128.0f));
      p[2] = uint8_t(int32_t(scale / length * 127.0f + 128.0f));
    }
  }
  t->flags |= kTextureNormalFromHeight;
}
