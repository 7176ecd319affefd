#include "texture/wavelet_transform.h"

#include <cstddef>
#include <cstring>

namespace {

WaveletFilter makeFilter(int32_t taps, const float* h) {
  WaveletFilter f{};
  f.taps = taps;
  for (int32_t k = 0; k < taps; ++k) {
    f.lowPass[k] = h[k];
    f.synthesisLow[k] = h[taps - 1 - k];
    f.synthesisHigh[k] = (k & 1) ? h[k] : -h[k];
  }
  f.shift = taps - 2;
  return f;
}

const float kHaar[2] = {0.70710671f, 0.70710671f};
const float kDaub4[4] = {0.48296291f, 0.83651632f, 0.22414386f, -0.12940952f};
const float kDaub6[6] = {0.33267054f, 0.80689150f, 0.45987749f, -0.13501102f, -0.08544128f, 0.03522629f};
const float kDaub8[8] = {0.23037781f, 0.71484655f, 0.63088077f, -0.02798377f,
                         -0.18703482f, 0.03084138f, 0.03288301f, -0.01059740f};

const WaveletFilter kFilters[kWaveletFilterCount] = {
    makeFilter(2, kHaar), makeFilter(4, kDaub4), makeFilter(6, kDaub6), makeFilter(8, kDaub8)};

// The tap count is a template parameter so that the inner sums unroll; the sums still run in
// the order of m, which keeps every build's rounding the same.
template <int32_t Taps>
void synthesize(const WaveletFilter& f, const float* in, float* out, int32_t outStride, int32_t s) {
  const int32_t half = s / 2;
  const int32_t halfMask = half - 1;
  const int32_t outMask = s - 1;
  const float* low = in;
  const float* high = in + half;
  for (int32_t q = 0; q < half; ++q) {
    float odd = 0.0f;
    float even = 0.0f;
    for (int32_t m = 0; m < Taps / 2; ++m) {
      const int32_t at = (q + m) & halfMask;
      odd += f.synthesisLow[2 * m + 1] * low[at] + f.synthesisHigh[2 * m + 1] * high[at];
      even += f.synthesisLow[2 * m] * low[at] + f.synthesisHigh[2 * m] * high[at];
    }
    const int32_t i = 2 * q;
    out[((i + Taps - 2) & outMask) * outStride] = odd;
    out[((i + 1 + Taps - 2) & outMask) * outStride] = even;
  }
}

}  // namespace

const WaveletFilter* waveletFilter(int32_t type) {
  if (type < 0 || type >= kWaveletFilterCount) return nullptr;
  return &kFilters[type];
}

void synthesizeWavelet(const WaveletFilter& filter, const float* in, float* out, int32_t outStride,
                       int32_t s) {
  switch (filter.taps) {
    case 2: synthesize<2>(filter, in, out, outStride, s); break;
    case 4: synthesize<4>(filter, in, out, outStride, s); break;
    case 6: synthesize<6>(filter, in, out, outStride, s); break;
    case 8: synthesize<8>(filter, in, out, outStride, s); break;
  }
}

namespace {

// Columns are synthesised kWaveletColumnGroup at a time from a gathered strip: walking one column
// of a plane whose rows are a power of two of floats apart lands every step on the same cache
// sets, while a strip is read and written a row segment at a time. Each column's sums still run
// in the order of m, so the result is that of one column at a time.
template <int32_t Taps>
void synthesizeColumns(const WaveletFilter& f, float* plane, int32_t a, int32_t s, float* strip) {
  constexpr int32_t G = kWaveletColumnGroup;
  const int32_t half = s / 2;
  const int32_t halfMask = half - 1;
  const int32_t outMask = s - 1;
  const size_t stride = size_t(a);
  for (int32_t x0 = 0; x0 < s; x0 += G) {
    // Blocks narrower than a group (s = 4, 8) copy only their own columns.
    const size_t width = size_t(s - x0 < G ? s - x0 : G);
    for (int32_t y = 0; y < s; ++y) {
      memcpy(strip + size_t(y) * G, plane + size_t(y) * stride + size_t(x0), width * sizeof(float));
    }
    for (int32_t q = 0; q < half; ++q) {
      float odd[G] = {};
      float even[G] = {};
      for (int32_t m = 0; m < Taps / 2; ++m) {
        const int32_t at = (q + m) & halfMask;
        const float* low = strip + size_t(at) * G;
        const float* high = strip + size_t(half + at) * G;
        const float lowOdd = f.synthesisLow[2 * m + 1], highOdd = f.synthesisHigh[2 * m + 1];
        const float lowEven = f.synthesisLow[2 * m], highEven = f.synthesisHigh[2 * m];
        for (int32_t g = 0; g < G; ++g) {
          odd[g] += lowOdd * low[g] + highOdd * high[g];
          even[g] += lowEven * low[g] + highEven * high[g];
        }
      }
      const int32_t i = 2 * q;
      float* oddRow = plane + size_t((i + Taps - 2) & outMask) * stride + size_t(x0);
      float* evenRow = plane + size_t((i + 1 + Taps - 2) & outMask) * stride + size_t(x0);
      memcpy(oddRow, odd, width * sizeof(float));
      memcpy(evenRow, even, width * sizeof(float));
    }
  }
}

void synthesizeRows(const WaveletFilter& filter, float* plane, int32_t a, int32_t s, float* temp) {
  for (int32_t y = 0; y < s; ++y) {
    float* row = plane + size_t(y) * size_t(a);
    for (int32_t x = 0; x < s; ++x) temp[x] = row[x];
    synthesizeWavelet(filter, temp, row, 1, s);
  }
}

}  // namespace

void inverseWaveletTransform(const WaveletFilter& filter, float* plane, int32_t a, float* temp) {
  // The small blocks fill only part of a strip row; the rest is computed on but never stored.
  memset(temp, 0, sizeof(float) * size_t(kWaveletColumnGroup) * size_t(a));
  for (int32_t s = 4; s <= a; s *= 2) {
    switch (filter.taps) {
      case 2: synthesizeColumns<2>(filter, plane, a, s, temp); break;
      case 4: synthesizeColumns<4>(filter, plane, a, s, temp); break;
      case 6: synthesizeColumns<6>(filter, plane, a, s, temp); break;
      case 8: synthesizeColumns<8>(filter, plane, a, s, temp); break;
    }
    synthesizeRows(filter, plane, a, s, temp);
  }
}
