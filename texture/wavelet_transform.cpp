#include "texture/wavelet_transform.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace {

WaveletFilter MakeFilter(int32_t taps, const float* h) {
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
    MakeFilter(2, kHaar), MakeFilter(4, kDaub4), MakeFilter(6, kDaub6), MakeFilter(8, kDaub8)};

// The tap count is a template parameter so that the inner sums unroll; the sums still run in
// the order of m, which keeps every build's rounding the same.
template <int32_t Taps>
void Synthesize(const WaveletFilter& f, const float* in, float* out, int32_t outStride, int32_t s) {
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

const WaveletFilter* WaveletFilterOf(int32_t type) {
  if (type < 0 || type >= kWaveletFilterCount) return nullptr;
  return &kFilters[type];
}

void SynthesizeWavelet(const WaveletFilter& filter, const float* in, float* out, int32_t outStride,
                       int32_t s) {
  switch (filter.taps) {
    case 2: Synthesize<2>(filter, in, out, outStride, s); break;
    case 4: Synthesize<4>(filter, in, out, outStride, s); break;
    case 6: Synthesize<6>(filter, in, out, outStride, s); break;
    case 8: Synthesize<8>(filter, in, out, outStride, s); break;
  }
}

namespace {

// One row, four outputs of each phase at a time. The low and high halves are first copied with
// their periodic continuation appended, so the taps of every q read consecutive floats; each
// lane then sums in the order of m exactly as synthesize does, so the row comes out the same
// to the bit. `scratch` holds 2 s + 16 floats.
template <int32_t Taps>
void SynthesizeRow(const WaveletFilter& f, float* row, int32_t s, float* scratch) {
  constexpr int32_t kReach = Taps / 2 - 1;
  const int32_t half = s / 2;
  const int32_t halfMask = half - 1;
  float* low = scratch;
  float* high = scratch + half + 4;
  float* interleaved = high + half + 4;
  memcpy(low, row, sizeof(float) * size_t(half));
  memcpy(high, row + half, sizeof(float) * size_t(half));
  for (int32_t q = half; q < half + kReach; ++q) {
    low[q] = row[q & halfMask];
    high[q] = row[half + (q & halfMask)];
  }
  for (int32_t q = 0; q < half; q += 4) {
    __m128 odd = _mm_setzero_ps();
    __m128 even = _mm_setzero_ps();
    for (int32_t m = 0; m < Taps / 2; ++m) {
      const __m128 l = _mm_loadu_ps(low + q + m);
      const __m128 h = _mm_loadu_ps(high + q + m);
      odd = _mm_add_ps(odd, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(f.synthesisLow[2 * m + 1]), l),
                                       _mm_mul_ps(_mm_set1_ps(f.synthesisHigh[2 * m + 1]), h)));
      even = _mm_add_ps(even, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(f.synthesisLow[2 * m]), l),
                                         _mm_mul_ps(_mm_set1_ps(f.synthesisHigh[2 * m]), h)));
    }
    _mm_storeu_ps(interleaved + 2 * q, _mm_unpacklo_ps(odd, even));
    _mm_storeu_ps(interleaved + 2 * q + 4, _mm_unpackhi_ps(odd, even));
  }
  // Output i lands at (i + Taps - 2) mod s.
  constexpr int32_t kShift = Taps - 2;
  memcpy(row + kShift, interleaved, sizeof(float) * size_t(s - kShift));
  memcpy(row, interleaved + s - kShift, sizeof(float) * size_t(kShift));
}

// The row step of a level on one row (s floats); rows too short for the lanes go through
// synthesize.
template <int32_t Taps>
void SynthesizeRowOfLevel(const WaveletFilter& f, float* row, int32_t s, float* scratch) {
  if (s >= 8) {
    SynthesizeRow<Taps>(f, row, s, scratch);
  } else {
    for (int32_t x = 0; x < s; ++x) scratch[x] = row[x];
    Synthesize<Taps>(f, scratch, row, 1, s);
  }
}

// One level of the inverse transform on the top-left s x s block: the column step, computed a
// row of outputs at a time from a copy of the block (output rows 2q + Taps - 2 and
// 2q + Taps - 1 sum rows q + m of the low and the high half, so every read and write runs
// along rows, four columns to a lane group), and then the row step of each output row while
// it is at hand. Each column's sums run in the order of m as in synthesize, and a row's step
// sees only that row, so the result is that of the columns one at a time and then the rows,
// to the bit.
template <int32_t Taps>
void SynthesizeLevel(const WaveletFilter& f, float* plane, int32_t a, int32_t s, float* block, float* rowScratch) {
  const int32_t half = s / 2;
  const int32_t halfMask = half - 1;
  const int32_t outMask = s - 1;
  const size_t stride = size_t(a);
  for (int32_t y = 0; y < s; ++y) memcpy(block + size_t(y) * size_t(s), plane + size_t(y) * stride, sizeof(float) * size_t(s));
  for (int32_t q = 0; q < half; ++q) {
    const float* low[Taps / 2];
    const float* high[Taps / 2];
    for (int32_t m = 0; m < Taps / 2; ++m) {
      low[m] = block + size_t((q + m) & halfMask) * size_t(s);
      high[m] = block + size_t(half + ((q + m) & halfMask)) * size_t(s);
    }
    float* oddRow = plane + size_t((2 * q + Taps - 2) & outMask) * stride;
    float* evenRow = plane + size_t((2 * q + 1 + Taps - 2) & outMask) * stride;
    for (int32_t x = 0; x < s; x += 4) {
      __m128 odd = _mm_setzero_ps();
      __m128 even = _mm_setzero_ps();
      for (int32_t m = 0; m < Taps / 2; ++m) {
        const __m128 l = _mm_loadu_ps(low[m] + x);
        const __m128 h = _mm_loadu_ps(high[m] + x);
        odd = _mm_add_ps(odd, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(f.synthesisLow[2 * m + 1]), l),
                                         _mm_mul_ps(_mm_set1_ps(f.synthesisHigh[2 * m + 1]), h)));
        even = _mm_add_ps(even, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(f.synthesisLow[2 * m]), l),
                                           _mm_mul_ps(_mm_set1_ps(f.synthesisHigh[2 * m]), h)));
      }
      _mm_storeu_ps(oddRow + x, odd);
      _mm_storeu_ps(evenRow + x, even);
    }
    // Both rows are final for the column step and still in the cache: their row step follows.
    SynthesizeRowOfLevel<Taps>(f, oddRow, s, rowScratch);
    SynthesizeRowOfLevel<Taps>(f, evenRow, s, rowScratch);
  }
}

}  // namespace

void InverseWaveletTransform(const WaveletFilter& filter, float* plane, int32_t a, float* temp) {
  float* block = temp;
  float* rowScratch = temp + size_t(a) * size_t(a);
  for (int32_t s = 4; s <= a; s *= 2) {
    switch (filter.taps) {
      case 2: SynthesizeLevel<2>(filter, plane, a, s, block, rowScratch); break;
      case 4: SynthesizeLevel<4>(filter, plane, a, s, block, rowScratch); break;
      case 6: SynthesizeLevel<6>(filter, plane, a, s, block, rowScratch); break;
      case 8: SynthesizeLevel<8>(filter, plane, a, s, block, rowScratch); break;
    }
  }
}
