// VW2 encoder: RGBA picture -> forward wavelet transform per plane -> quantisation to the plane's
// scale -> SPIHT bit planes, cut to a size budget. The player only decodes; this is the one
// writer, used by the vw2enc tool, the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "texture/wavelet_transform.h"

// Analysis transform of an a x a row-major plane in place, the transpose of
// InverseWaveletTransform (the filters are orthonormal): for s = a, a/2, ..., 4 the rows and
// then the columns of the top-left s x s block. `temp` holds a floats.
void ForwardWaveletTransform(const WaveletFilter& filter, float* plane, int32_t a, float* temp);

// One coded plane, embedded: every prefix of `bits` is a valid stream of that many bits.
struct SpihtCode {
  std::vector<uint8_t> bytes;            // least significant bit first
  int64_t bitCount = 0;
  std::vector<int64_t> bitsAfterPass;    // position after the pass of T = 2^14, 2^13, ..., 1
  // Per coefficient, the smallest threshold T whose bit of it made it into the stream (0: the
  // coefficient stays 0). The decoder's value then lies in [v - T + 1, v] for the coded v.
  std::vector<int32_t> finestThreshold;
};

// Codes quantised coefficients (a x a, row-major; magnitudes up to 32767) until the bit planes
// run out or maxBits bits are written.
SpihtCode EncodeSpihtPlane(const int32_t* coefficients, int32_t a, int64_t maxBits);

struct WaveletEncodeSettings {
  int32_t filterType = 2;
  int32_t channels = 3;        // 4 keeps the alpha bytes as a fourth plane
  int64_t byteBudget = 0;      // whole file, headers included
};

// Writes a complete VW2 file from width x height texels of R, G, B, A (rows top first).
// False (with an "Error: ..." line) for sizes the format cannot hold or a budget smaller
// than the headers. A file below what its planes need (WaveletFileBytesNeeded) is padded to it
// whatever the budget, so that the decoder takes it.
bool EncodeWaveletImage(const uint8_t* rgba, int32_t width, int32_t height,
                        const WaveletEncodeSettings& settings, std::vector<uint8_t>* file);

// Peak signal-to-noise ratio in dB over the R, G, B bytes (and A when `withAlpha`) of two
// pictures of the same size; 99 for identical pictures.
double PictureQuality(const uint8_t* a, const uint8_t* b, int32_t width, int32_t height, bool withAlpha);
