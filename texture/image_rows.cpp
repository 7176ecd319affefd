/*
 * Reorders decoded 4-byte texels in place and allocates the buffers that hold them. The reordering
 * functions rely on tightly packed rows, with no padding between them.
 */
#include "texture/image_rows.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

void SwapRedBlue(uint8_t* texels, int32_t texelCount) {
  if (!texels) return;
  // Whole texels as 32-bit words, so the loop vectorises.
  for (int32_t i = 0; i < texelCount; ++i) {
    uint32_t v;
    // memcpy lets a word be read from a byte buffer without alignment or aliasing trouble.
    std::memcpy(&v, texels + size_t(i) * 4, 4);
    // On a little-endian machine bytes 11 22 33 44 (hex) load as 0x44332211, become 0x44112233 and
    // are stored as 33 22 11 44.
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(texels + size_t(i) * 4, &v, 4);
  }
}

void FlipRows(uint8_t* texels, int32_t width, int32_t height) {
  if (!texels || width <= 0 || height <= 0) return;
  const size_t rowBytes = size_t(width) * 4;
  // One row of scratch is enough: rows are exchanged pairwise from both ends.
  uint8_t* scratch = new uint8_t[rowBytes];
  // With 5 rows, 0 and 4 then 1 and 3 change places; the middle row stays.
  for (int32_t y = 0; y < height / 2; ++y) {
    uint8_t* a = texels + size_t(y) * rowBytes;
    uint8_t* b = texels + size_t(height - 1 - y) * rowBytes;
    std::memcpy(scratch, a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, scratch, rowBytes);
  }
  delete[] scratch;
}

void MirrorRows(uint8_t* texels, int32_t width, int32_t height) {
  if (!texels || width <= 0 || height <= 0) return;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = texels + size_t(y) * width * 4;
    for (int32_t x = 0; x < width / 2; ++x) {
      uint8_t* a = row + size_t(x) * 4;
      uint8_t* b = row + size_t(width - 1 - x) * 4;
      uint8_t t[4];
      std::memcpy(t, a, 4);
      std::memcpy(a, b, 4);
      std::memcpy(b, t, 4);
    }
  }
}

std::unique_ptr<uint8_t[]> AllocateImage(int32_t width, int32_t height, bool clear) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t bytes = int64_t(width) * height * 4;
  // 16384 x 16384 gives 1073741824 bytes and passes; 32768 x 16384 gives 2147483648, one too many.
  if (bytes > INT32_MAX) return nullptr;
  std::unique_ptr<uint8_t[]> texels(new (std::nothrow) uint8_t[size_t(bytes)]);
  if (texels && clear) std::memset(texels.get(), 0, size_t(bytes));
  return texels;
}
