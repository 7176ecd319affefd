// VW2 file: an 8-byte header (width, height as signed 16-bit, channel count, filter type,
// version 1), then one block per plane in the order Cb, Cr, Y, alpha: scale (float, the largest
// coefficient magnitude), bit budget, coded size and the coded bits. All little-endian.
//
// Beyond what a well-formed file needs, the reader refuses filter types other than 0 ... 3,
// sizes below 1 and channel blocks that claim more bytes than the file holds, so nothing is
// read outside the given bytes whatever the header says, and files too short for their planes
// (see WaveletFileBytesNeeded), so that no small file costs gigabytes.
#include "texture/wavelet_image.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/os/task_pool.h"

#include "texture/image_limits.h"
#include "texture/wavelet_spiht.h"
#include "texture/wavelet_transform.h"

namespace {

constexpr int32_t kHeaderSize = 8;
constexpr int32_t kChannelHeaderSize = 12;
constexpr int32_t kMaxPlanes = 4;

int32_t ReadInt16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
int32_t ReadInt32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
float ReadFloat(const uint8_t* p) {
  const int32_t bits = ReadInt32(p);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// std::max(0, NaN) is 0, so a damaged scale gives black rather than an undefined conversion.
uint8_t ClampToByte(float v) { return uint8_t(std::min(std::max(0.0f, v), 255.0f)); }

// Rows of texels converted per task.
constexpr int32_t kRowsPerBand = 32;

// SPIHT, scaling and the inverse transform of one plane into `plane` (a x a). False after an
// "Error: ..." line when its memory cannot be had.
bool DecodePlane(const uint8_t* block, const WaveletFilter& filter, int32_t a, float* plane) {
  const int32_t codedSize = ReadInt32(block + 8);
  SpihtPlaneDecoder decoder;
  if (!CreateSpihtPlaneDecoder(&decoder, a, codedSize)) return false;
  std::unique_ptr<float[]> temp(new (std::nothrow) float[InverseWaveletTempFloats(a)]);
  if (!temp) {
    printf("Error: not enough memory for a %ix%i VW2 plane\n", a, a);
    DestroySpihtPlaneDecoder(&decoder);
    return false;
  }
  DecodeSpihtPlane(&decoder, block + kChannelHeaderSize, codedSize, ReadInt32(block + 4));
  const float step = ReadFloat(block) / 32767.0f;
  const size_t planeSize = size_t(a) * size_t(a);
  // a x a is a multiple of 4 (a >= 2).
  const __m128 steps = _mm_set1_ps(step);
  for (size_t k = 0; k < planeSize; k += 4) {
    const __m128i coefficients = _mm_loadu_si128(reinterpret_cast<const __m128i*>(decoder.coefficients + k));
    _mm_storeu_ps(plane + k, _mm_mul_ps(_mm_cvtepi32_ps(coefficients), steps));
  }
  DestroySpihtPlaneDecoder(&decoder);
  InverseWaveletTransform(filter, plane, a, temp.get());
  return true;
}

// As ClampToByte, four at a time (the maximum with 0 comes first and gives 0 for NaN as well).
inline __m128i ClampToBytes(__m128 v) {
  return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Texel rows [first, end) of the picture from the Cb, Cr, Y and (when there is one) alpha
// planes; four texels at a time, each lane computed as the texel loop below computes it.
void ConvertRows(float* const* planes, int32_t a, int32_t w, int32_t first, int32_t end, uint8_t* rgba) {
  const float* cbPlane = planes[0];
  const float* crPlane = planes[1];
  const float* yPlane = planes[2];
  const float* alphaPlane = planes[3];
  const __m128 centre = _mm_set1_ps(128.0f);
  uint8_t* out = rgba + size_t(first) * size_t(w) * 4;
  for (int32_t y = first; y < end; ++y) {
    const size_t row = size_t(y) * size_t(a);
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      const size_t k = row + size_t(x);
      const __m128 luma = _mm_loadu_ps(yPlane + k);
      const __m128 cb = _mm_sub_ps(_mm_loadu_ps(cbPlane + k), centre);
      const __m128 cr = _mm_sub_ps(_mm_loadu_ps(crPlane + k), centre);
      const __m128i r = ClampToBytes(_mm_add_ps(luma, _mm_mul_ps(_mm_set1_ps(1.4022f), cr)));
      const __m128i g = ClampToBytes(
          _mm_sub_ps(_mm_sub_ps(luma, _mm_mul_ps(_mm_set1_ps(0.3456f), cb)), _mm_mul_ps(_mm_set1_ps(0.7145f), cr)));
      const __m128i b = ClampToBytes(_mm_add_ps(luma, _mm_mul_ps(_mm_set1_ps(1.771f), cb)));
      const __m128i alpha = alphaPlane ? ClampToBytes(_mm_loadu_ps(alphaPlane + k)) : _mm_setzero_si128();
      const __m128i texels = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                                          _mm_or_si128(_mm_slli_epi32(b, 16), _mm_slli_epi32(alpha, 24)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), texels);
      out += 16;
    }
    for (; x < w; ++x) {
      const size_t k = row + size_t(x);
      const float luma = yPlane[k];
      const float cb = cbPlane[k] - 128.0f;
      const float cr = crPlane[k] - 128.0f;
      out[0] = ClampToByte(luma + 1.4022f * cr);
      out[1] = ClampToByte(luma - 0.3456f * cb - 0.7145f * cr);
      out[2] = ClampToByte(luma + 1.771f * cb);
      out[3] = alphaPlane ? ClampToByte(alphaPlane[k]) : uint8_t(0);
      out += 4;
    }
  }
}

struct Planes {
  float* plane[kMaxPlanes] = {};
  ~Planes() {
    for (float* p : plane) delete[] p;
  }
};

}  // namespace

std::unique_ptr<uint8_t[]> DecodeWaveletImage(const uint8_t* bytes, int32_t byteCount, int32_t* width,
                                              int32_t* height, int32_t maxSide) {
  *width = 0;
  *height = 0;
  if (!bytes || byteCount < kHeaderSize) {
    printf("Error: VW2 file too short for its header (%i bytes)\n", byteCount);
    return nullptr;
  }
  const int32_t w = ReadInt16(bytes);
  const int32_t h = ReadInt16(bytes + 2);
  const int32_t channels = bytes[4];
  const int32_t filterType = bytes[5];
  const int32_t version = uint16_t(bytes[6] | (bytes[7] << 8));
  if (version != 1) {
    printf("Error: VW2 version %i is not supported (only 1)\n", version);
    return nullptr;
  }
  if (channels != 3 && channels != 4) {
    printf("Error: VW2 channel count %i is not supported (3 or 4)\n", channels);
    return nullptr;
  }
  const WaveletFilter* filter = WaveletFilterOf(filterType);
  if (!filter) {
    printf("Error: VW2 filter type %i is not supported (0 to 3)\n", filterType);
    return nullptr;
  }
  if (w < 1 || h < 1) {
    printf("Error: VW2 image size %ix%i is not valid\n", w, h);
    return nullptr;
  }
  // The picture itself may be as large as a texture; what bounds a file by its bytes is the
  // size of its planes, checked below.
  if (!ImageSizeAllowed("VW2", w, h, maxSide, byteCount, INT64_MAX)) return nullptr;
  int32_t a = 2;
  while (a < w || a < h) a *= 2;
  if (byteCount < WaveletFileBytesNeeded(a)) {
    fprintf(stderr, "Error: VW2: a file of %i bytes cannot hold the %ix%i planes of a %ix%i picture\n", byteCount,
            a, a, w, h);
    return nullptr;
  }

  // Check every channel block before any memory is spent on planes.
  const uint8_t* block[kMaxPlanes] = {};
  int64_t offset = kHeaderSize;
  for (int32_t c = 0; c < channels; ++c) {
    if (byteCount - offset < kChannelHeaderSize) {
      printf("Error: VW2 file ends inside the header of channel %i\n", c);
      return nullptr;
    }
    const int32_t codedSize = ReadInt32(bytes + offset + 8);
    if (codedSize < 0 || codedSize > byteCount - offset - kChannelHeaderSize) {
      printf("Error: VW2 channel %i claims %i coded bytes, the file has %lli left\n", c, codedSize,
             (long long)(byteCount - offset - kChannelHeaderSize));
      return nullptr;
    }
    block[c] = bytes + offset;
    offset += kChannelHeaderSize + codedSize;
  }

  const size_t planeSize = size_t(a) * size_t(a);

  // The planes are independent until the colour conversion: each is decoded and transformed on
  // its own task with its own scratch.
  Planes planes;
  bool decoded[kMaxPlanes] = {};
  ParallelFor(channels, [&](int32_t c) {
    planes.plane[c] = new (std::nothrow) float[planeSize];
    decoded[c] = planes.plane[c] && DecodePlane(block[c], *filter, a, planes.plane[c]);
    if (!planes.plane[c]) printf("Error: not enough memory for a %ix%i VW2 image\n", w, h);
  });
  for (int32_t c = 0; c < channels; ++c)
    if (!decoded[c]) return nullptr;

  std::unique_ptr<uint8_t[]> rgba(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4]);
  if (!rgba) {
    printf("Error: not enough memory for a %ix%i VW2 image\n", w, h);
    return nullptr;
  }
  const int32_t bands = (h + kRowsPerBand - 1) / kRowsPerBand;
  ParallelFor(bands, [&](int32_t band) {
    const int32_t first = band * kRowsPerBand;
    ConvertRows(planes.plane, a, w, first, std::min(h, first + kRowsPerBand), rgba.get());
  });
  *width = w;
  *height = h;
  return rgba;
}
