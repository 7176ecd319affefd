// S3TC compression on the processor, so the driver is handed finished blocks instead of
// compressing inside glTexImage2D (one thread there, and of lower quality than this encoder).
//
// Images are rows of 3-byte (R, G, B -> DXT1) or 4-byte (R, G, B, A -> DXT5) texels; block rows
// follow the image rows in memory order, as glCompressedTexImage2D reads them. Edge blocks of
// sides that are not multiples of 4 repeat the last row and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct S3tcImage {
  const uint8_t* texels;
  int32_t width;
  int32_t height;
};

// Bytes of the blocks of a width x height image.
size_t S3tcBytes(int32_t width, int32_t height, int32_t bytesPerTexel);
// Compresses every image (one texture's levels or faces) into out[i], spread over the task pool.
void CompressS3tc(const std::vector<S3tcImage>& images, int32_t bytesPerTexel, std::vector<std::vector<uint8_t>>* out);
