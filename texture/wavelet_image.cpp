// VW2 file: an 8-byte header (width, height as signed 16-bit, channel count, filter type,
// version 1), then one block per plane in the order Cb, Cr, Y, alpha: scale (float, the largest
// coefficient magnitude), bit budget, coded size and the coded bits. All little-endian.
//
// Beyond what a well-formed file needs, the reader refuses filter types other than 0 ... 3,
// sizes below 1 and channel blocks that claim more bytes than the file holds, so nothing is
// read outside the given bytes whatever the header says.
#include "texture/wavelet_image.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "texture/image_limits.h"
#include "texture/wavelet_spiht.h"
#include "texture/wavelet_transform.h"

namespace {

constexpr int32_t kHeaderSize = 8;
constexpr int32_t kChannelHeaderSize = 12;
constexpr int32_t kMaxPlanes = 4;

int32_t readInt16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
int32_t readInt32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
float readFloat(const uint8_t* p) {
  const int32_t bits = readInt32(p);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// std::max(0, NaN) is 0, so a damaged scale gives black rather than an undefined conversion.
uint8_t clampToByte(float v) { return uint8_t(std::min(std::max(0.0f, v), 255.0f)); }

struct Planes {
  float* plane[kMaxPlanes] = {};
  ~Planes() {
    for (float* p : plane) delete[] p;
  }
};

}  // namespace

uint8_t* decodeWaveletImage(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height,
                            int32_t maxSide) {
  *width = 0;
  *height = 0;
  if (!bytes || byteCount < kHeaderSize) {
    printf("Error: VW2 file too short for its header (%i bytes)\n", byteCount);
    return nullptr;
  }
  const int32_t w = readInt16(bytes);
  const int32_t h = readInt16(bytes + 2);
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
  const WaveletFilter* filter = waveletFilter(filterType);
  if (!filter) {
    printf("Error: VW2 filter type %i is not supported (0 to 3)\n", filterType);
    return nullptr;
  }
  if (w < 1 || h < 1) {
    printf("Error: VW2 image size %ix%i is not valid\n", w, h);
    return nullptr;
  }
  // Every size is legal whatever the coded bits: a plane without them is flat. Only the texture
  // limit bounds the planes.
  if (!imageSizeAllowed("VW2", w, h, maxSide, byteCount, INT64_MAX)) return nullptr;

  // Check every channel block before any memory is spent on planes.
  const uint8_t* block[kMaxPlanes] = {};
  int64_t offset = kHeaderSize;
  for (int32_t c = 0; c < channels; ++c) {
    if (byteCount - offset < kChannelHeaderSize) {
      printf("Error: VW2 file ends inside the header of channel %i\n", c);
      return nullptr;
    }
    const int32_t codedSize = readInt32(bytes + offset + 8);
    if (codedSize < 0 || codedSize > byteCount - offset - kChannelHeaderSize) {
      printf("Error: VW2 channel %i claims %i coded bytes, the file has %lli left\n", c, codedSize,
             (long long)(byteCount - offset - kChannelHeaderSize));
      return nullptr;
    }
    block[c] = bytes + offset;
    offset += kChannelHeaderSize + codedSize;
  }

  int32_t a = 2;
  while (a < w || a < h) a *= 2;
  const size_t planeSize = size_t(a) * size_t(a);

  Planes planes;
  float* temp = new (std::nothrow) float[size_t(kWaveletColumnGroup) * size_t(a)];
  SpihtPlaneDecoder decoder;
  for (int32_t c = 0; c < channels; ++c) {
    planes.plane[c] = new (std::nothrow) float[planeSize];
    const int32_t codedSize = readInt32(block[c] + 8);
    if (!temp || !planes.plane[c] || !createSpihtPlaneDecoder(&decoder, a, codedSize)) {
      if (!temp || !planes.plane[c]) printf("Error: not enough memory for a %ix%i VW2 image\n", w, h);
      delete[] temp;
      return nullptr;
    }
    const float scale = readFloat(block[c]);
    const int32_t bitBudget = readInt32(block[c] + 4);
    decodeSpihtPlane(&decoder, block[c] + kChannelHeaderSize, codedSize, bitBudget);
    const float step = scale / 32767.0f;
    float* plane = planes.plane[c];
    for (size_t k = 0; k < planeSize; ++k) plane[k] = float(decoder.coefficients[k]) * step;
    destroySpihtPlaneDecoder(&decoder);
    inverseWaveletTransform(*filter, plane, a, temp);
  }
  delete[] temp;

  uint8_t* rgba = new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 4];
  if (!rgba) {
    printf("Error: not enough memory for a %ix%i VW2 image\n", w, h);
    return nullptr;
  }
  const float* cbPlane = planes.plane[0];
  const float* crPlane = planes.plane[1];
  const float* yPlane = planes.plane[2];
  const float* alphaPlane = planes.plane[3];
  uint8_t* out = rgba;
  for (int32_t y = 0; y < h; ++y) {
    const size_t row = size_t(y) * size_t(a);
    for (int32_t x = 0; x < w; ++x) {
      const size_t k = row + size_t(x);
      const float luma = yPlane[k];
      const float cb = cbPlane[k] - 128.0f;
      const float cr = crPlane[k] - 128.0f;
      out[0] = clampToByte(luma + 1.4022f * cr);
      out[1] = clampToByte(luma - 0.3456f * cb - 0.7145f * cr);
      out[2] = clampToByte(luma + 1.771f * cb);
      out[3] = alphaPlane ? clampToByte(alphaPlane[k]) : uint8_t(0);
      out += 4;
    }
  }
  *width = w;
  *height = h;
  return rgba;
}
