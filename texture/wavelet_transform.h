// The orthogonal wavelet filters of VW2 and the inverse (synthesis) transform of a square plane.
// The encoder's forward transform is the exact transpose of the synthesis written here, so both
// live next to each other in spirit: change one and the other must follow.
#pragma once

#include <cstddef>
#include <cstdint>

// Daubechies orthonormal scaling filters with 2, 4, 6 and 8 taps (file filter types 0 ... 3).
// Synthesis uses the reversed low-pass h' and the alternating-sign high-pass g'; the output of
// one synthesis step is rotated by `shift` = taps - 2 so that the filters line up with their
// analysis counterparts on the periodic signal.
struct WaveletFilter {
  int32_t taps;
  float lowPass[8];       // h
  float synthesisLow[8];  // h'[k] = h[taps - 1 - k]
  float synthesisHigh[8]; // g'[k] = h[k] for odd k, -h[k] for even k
  int32_t shift;
};

constexpr int32_t kWaveletFilterCount = 4;

// Null for a type outside 0 ... 3.
const WaveletFilter* WaveletFilterOf(int32_t type);

// One-dimensional synthesis of s values (s a power of two >= 2): the low half in[0 .. s/2),
// the high half in[s/2 .. s), written to out[k * outStride]. `in` and `out` must not overlap.
void SynthesizeWavelet(const WaveletFilter& filter, const float* in, float* out, int32_t outStride,
                       int32_t s);

// Floats of scratch the inverse transform of an a x a plane needs: a copy of the plane and two
// rows.
constexpr size_t InverseWaveletTempFloats(int32_t a) { return size_t(a) * size_t(a) + 2 * size_t(a) + 16; }

// Inverse transform of an a x a row-major plane in place: for s = 4, 8, ..., a, the columns and
// then the rows of the top-left s x s block. `temp` holds InverseWaveletTempFloats(a) floats.
void InverseWaveletTransform(const WaveletFilter& filter, float* plane, int32_t a, float* temp);
