/*
 * Fills in the levels below a texture's level 0 by averaging, by filtering float normals or by
 * random cropping. BuildMipmaps chooses between the first two from the owner's normalMapMode and
 * the presence of t->normals, and makes each level from the one just above it. BuildTonalMipmaps
 * instead cuts each level straight out of level 0. Both need the pixels in place, leave a texture
 * that already has levels alone, and set mipCount once the levels are filled.
 */
#include "texture/mipmaps.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/os/profiler.h"
#include "texture/pseudo_random.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

// Ordinary and tonal level buffers carry 128 spare bytes of 0x7F beyond the level.
constexpr int32_t kLevelSlack = 128;

std::unique_ptr<uint8_t[]> NewLevelBuffer(int32_t bytes) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(bytes) + kLevelSlack]);
  std::memset(buffer.get(), 0x7F, size_t(bytes) + kLevelSlack);
  return buffer;
}

// Maps -1 to 1, 0 to 128 and 1 to 255, dropping the fraction. The input must stay within -1 to 1:
// 1.01 would give 256, which wraps to 0 in a byte.
uint8_t ToUnitByte(float v) { return uint8_t(int32_t(v * 127.0f + 128.0f)); }

// Two output texels from two rows of four 4-byte texels: bytes summed in 16-bit lanes,
// shifted by 2 and packed back with unsigned saturation.
inline void BoxTwoTexels(const uint8_t* row0, const uint8_t* row1, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1));
  // Widening to 16 bits leaves room for the sum of four bytes, at most 1020. Each half now holds
  // two texels, already added vertically.
  const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
  const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
  // Shifting by 8 bytes lays the second texel over the first, so the low half becomes a full 2 x 2
  // sum. The high half is leftover and is dropped by the unpack below.
  const __m128i sumLo = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
  const __m128i sumHi = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
  const __m128i sums = _mm_srli_epi16(_mm_unpacklo_epi64(sumLo, sumHi), 2);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(sums, zero));
}

void BoxRow(const uint8_t* row0, const uint8_t* row1, int32_t outWidth, int32_t bpt, uint8_t* out) {
  int32_t x = 0;
  if (bpt == 4) {
    // Two output texels use four source texels, 16 bytes per row, which is why the source advances
    // by x * 8. The x + 2 bound keeps each load inside the row; an odd last texel falls to the
    // loop below, which rounds down in the same way.
    for (; x + 2 <= outWidth; x += 2) BoxTwoTexels(row0 + x * 8, row1 + x * 8, out + x * 4);
  }
  for (; x < outWidth; ++x) {
    const uint8_t* a = row0 + size_t(2 * x) * bpt;
    const uint8_t* c = row1 + size_t(2 * x) * bpt;
    for (int32_t k = 0; k < bpt; ++k) {
      out[size_t(x) * bpt + k] = uint8_t((a[k] + a[bpt + k] + c[k] + c[bpt + k]) >> 2);
    }
  }
}

// Normal-map filter: levels from the float normals, which hold the level above and are
// overwritten by each new level in place (an output index never passes an index still to be
// read). Levels below a side of 1 have no 2 x 2 neighbourhoods: they take the line rule of
// the box filter on the level above, renormalised like every normal-map level.
void NormalMapLevels(Texture* t, int32_t levels) {
  const int32_t bpt = t->bitsPerPixel / 8;
  float* normals = t->normals.get();
  int32_t aw = t->width;
  int32_t ah = t->height;
  const uint8_t* above = t->pixels.get();
  for (int32_t level = 0; level < levels; ++level) {
    const int32_t w = MipSide(aw);
    const int32_t h = MipSide(ah);
    // The trailing parentheses zero the buffer. The 2 x 2 filter writes three bytes per texel, so
    // a fourth byte stays 0 there.
    t->mipLevels[level].reset(new uint8_t[size_t(w) * h * bpt]());
    uint8_t* out = t->mipLevels[level].get();
    // Once a side is 1 it stays 1, so the float normals are not needed again and this branch need
    // not update them.
    if (aw == 1 || ah == 1) {
      BoxFilterLevel(above, aw, ah, bpt, out);
      RenormalizeTexels(out, w * h, bpt);
    } else {
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          const float* n[4] = {normals + (size_t(2 * y) * aw + 2 * x) * 3,
                               normals + (size_t(2 * y) * aw + 2 * x + 1) * 3,
                               normals + (size_t(2 * y + 1) * aw + 2 * x) * 3,
                               normals + (size_t(2 * y + 1) * aw + 2 * x + 1) * 3};
          float sum[2] = {0, 0};
          float largest[2] = {n[0][0], n[0][1]};
          for (int i = 0; i < 4; ++i) {
            for (int c = 0; c < 2; ++c) {
              sum[c] += n[i][c];
              // The comparison is by magnitude but the signed value is kept, so a steep slope in
              // either direction counts.
              if (std::fabs(n[i][c]) > std::fabs(largest[c])) largest[c] = n[i][c];
            }
          }
          // Four samples plus the largest again make five weights, hence 0.2. Slopes 10, 0, 0, 0
          // give 4, where a plain average would give 2.5, so small details fade more slowly.
          const float X = 0.2f * (sum[0] + largest[0]);
          const float Y = 0.2f * (sum[1] + largest[1]);
          // HeightToNormal stores the same z for every texel, so the first of the four stands for
          // them all.
          const float Z = n[0][2];
          float* stored = normals + (size_t(y) * w + x) * 3;
          // The vector is stored before normalising, so the next level filters raw slopes; only
          // the bytes get unit length.
          stored[0] = X;
          stored[1] = Y;
          stored[2] = Z;
          const float length = std::sqrt(X * X + Y * Y + Z * Z);
          uint8_t* texel = out + (size_t(y) * w + x) * bpt;
          if (length > 0) {
            texel[0] = ToUnitByte(X / length);
            texel[1] = ToUnitByte(Y / length);
            texel[2] = ToUnitByte(Z / length);
          } else {
            texel[0] = texel[1] = texel[2] = 128;
          }
        }
      }
    }
    above = out;
    aw = w;
    ah = h;
  }
}

// Counts the levels below level 0: 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1, so 3. A 1 x 1 texture has
// none, and kMaxMipLevels caps the count.
int32_t ChainLength(int32_t w, int32_t h) {
  int32_t levels = 0;
  while ((w > 1 || h > 1) && levels < kMaxMipLevels) {
    w = MipSide(w);
    h = MipSide(h);
    ++levels;
  }
  return levels;
}

}  // namespace

void BoxFilterLevel(const uint8_t* above, int32_t aw, int32_t ah, int32_t bpt, uint8_t* out) {
  const int32_t w = MipSide(aw);
  const int32_t h = MipSide(ah);
  if (aw == 1 || ah == 1) {
    // With one side 1 the texels lie in a single run, whether row or column, so pairs can be taken
    // by index alone. The level above needs at least two texels, which callers ensure by stopping
    // at 1 x 1.
    const int32_t count = w * h;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* a = above + size_t(2 * i) * bpt;
      for (int32_t k = 0; k < bpt; ++k) out[size_t(i) * bpt + k] = uint8_t((a[k] + a[bpt + k]) >> 1);
    }
    return;
  }
  // The stride comes from aw, not 2 * w: with aw 5 and w 2, the fifth column is skipped but must
  // still be stepped over.
  const size_t aboveRow = size_t(aw) * bpt;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row0 = above + size_t(2 * y) * aboveRow;
    BoxRow(row0, row0 + aboveRow, w, bpt, out + size_t(y) * w * bpt);
  }
}

void RenormalizeTexels(uint8_t* texels, int32_t count, int32_t bpt) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* t = texels + size_t(i) * bpt;
    const float x = (t[0] - 128) / 127.0f;
    const float y = (t[1] - 128) / 127.0f;
    const float z = (t[2] - 128) / 127.0f;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) continue;
    t[0] = ToUnitByte(x / length);
    t[1] = ToUnitByte(y / length);
    t[2] = ToUnitByte(z / length);
  }
}

void BuildMipmaps(Texture* t) {
  if (!t || t->kind == TEXTYPE_CUBE || t->kind == TEXTYPE_NXM || !t->pixels || t->mipCount > 0) return;
  const int32_t bpt = t->bitsPerPixel / 8;
  if (bpt <= 0) return;
  const bool normalMapMode = t->owner && t->owner->normalMapMode;
  const int32_t levels = ChainLength(t->width, t->height);
  std::printf("  Building mipmaps.\n");
  if (normalMapMode && t->normals) {
    std::printf("  special normal map mipmap filtering enabled. \n");
    Profiler::Begin("99nmap mipmap generation");
    NormalMapLevels(t, levels);
    Profiler::End("99nmap mipmap generation");
    // The filter has overwritten the normals with smaller levels, so they no longer describe level
    // 0.
    t->normals.reset();
  } else {
    Profiler::Begin("98mipmap generation");
    int32_t aw = t->width;
    int32_t ah = t->height;
    const uint8_t* above = t->pixels.get();
    for (int32_t level = 0; level < levels; ++level) {
      const int32_t w = MipSide(aw);
      const int32_t h = MipSide(ah);
      t->mipLevels[level] = NewLevelBuffer(w * h * bpt);
      uint8_t* out = t->mipLevels[level].get();
      BoxFilterLevel(above, aw, ah, bpt, out);
      // Averaging vectors that point different ways shortens them. Restoring the length here,
      // before this level becomes the source of the next, keeps the loss from building up.
      if (normalMapMode) RenormalizeTexels(out, w * h, bpt);
      above = out;
      aw = w;
      ah = h;
    }
    Profiler::End("98mipmap generation");
  }
  t->mipCount = levels;
  std::printf("  %i mip levels generated. \n", levels);
}

void BuildTonalMipmaps(Texture* t, PseudoRandom& random) {
  if (!t || (t->kind != TEXTYPE_2D && t->kind != TEXTYPE_2D_TOO) || !t->pixels || t->mipCount > 0) return;
  const int32_t bpt = t->bitsPerPixel / 8;
  if (bpt <= 0) return;
  const int32_t W = t->width;
  const int32_t H = t->height;
  const int32_t levels = ChainLength(W, H);
  int32_t w = W;
  int32_t h = H;
  for (int32_t level = 0; level < levels; ++level) {
    w = MipSide(w);
    h = MipSide(h);
    // A side of 2 leaves no room to move the crop (the range is 0): it stays at offset 0, and
    // the draw still happens so the shared sequence advances the same way for every map.
    const int32_t rowRange = H - h - 1;
    // A side of 256 cropped to 128 gives a range of 127, so the largest remainder is 126 and the
    // last row or column read is 253.
    const int32_t colRange = W - w - 1;
    // The row is drawn before the column; swapping the draws would change the crops that a given
    // sequence yields.
    const int32_t r0 = random.Next();
    const int32_t r = rowRange > 0 ? r0 % rowRange : 0;
    const int32_t c0 = random.Next();
    const int32_t c = colRange > 0 ? c0 % colRange : 0;
    t->mipLevels[level] = NewLevelBuffer(w * h * bpt);
    uint8_t* out = t->mipLevels[level].get();
    for (int32_t y = 0; y < h; ++y) {
      // The source is level 0 with its own stride W, so texels are copied unscaled.
      std::memcpy(out + size_t(y) * w * bpt, t->pixels.get() + (size_t(r + y) * W + c) * bpt, size_t(w) * bpt);
    }
  }
  t->mipCount = levels;
  std::printf("  %i tonal mip levels generated. \n", levels);
}
