#include "tools/vw2enc/wavelet_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "texture/wavelet_image.h"
#include "texture/wavelet_spiht.h"

namespace {

constexpr int32_t kTopThreshold = 1 << 14;
constexpr int32_t kPassCount = 15;
constexpr int32_t kHeaderSize = 8;
constexpr int32_t kChannelHeaderSize = 12;

// The transpose of SynthesizeWavelet: out[k] of the low half gathers every input sample that
// low coefficient k contributed to in synthesis, and likewise for the high half.
void Analyze(const WaveletFilter& f, const float* in, int32_t inStride, float* out, int32_t s) {
  const int32_t half = s / 2;
  const int32_t outMask = s - 1;
  const int32_t o = f.shift;
  for (int32_t k = 0; k < half; ++k) {
    double low = 0.0;
    double high = 0.0;
    for (int32_t m = 0; m < f.taps / 2; ++m) {
      const int32_t q = (k - m + f.taps * half) % half;
      const float oddSample = in[((2 * q + o) & outMask) * inStride];
      const float evenSample = in[((2 * q + 1 + o) & outMask) * inStride];
      low += double(f.synthesisLow[2 * m + 1]) * oddSample + double(f.synthesisLow[2 * m]) * evenSample;
      high += double(f.synthesisHigh[2 * m + 1]) * oddSample + double(f.synthesisHigh[2 * m]) * evenSample;
    }
    out[k] = float(low);
    out[half + k] = float(high);
  }
}

struct BitWriter {
  SpihtCode* code;
  int64_t maxBits;
  bool Full() const { return code->bitCount >= maxBits; }
  bool Put(bool bit) {
    if (Full()) return false;
    const int64_t p = code->bitCount++;
    if ((p & 7) == 0) code->bytes.push_back(0);
    if (bit) code->bytes.back() |= uint8_t(1u << (p & 7));
    return true;
  }
};

// The decoder rebuilds a negative coefficient as -2T at significance and then ORs in lower
// bits, i.e. it rebuilds the two's-complement pattern. So a negative value v is significant at
// T when its complement ~v = -v - 1 reaches T, and every refinement bit is simply bit T of v.
int32_t SignificanceKey(int32_t v) { return v >= 0 ? v : ~v; }

void PutUint16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void PutUint32(std::vector<uint8_t>* out, uint32_t v) {
  for (int32_t k = 0; k < 4; ++k) out->push_back(uint8_t(v >> (8 * k)));
}

}  // namespace

void ForwardWaveletTransform(const WaveletFilter& filter, float* plane, int32_t a, float* temp) {
  for (int32_t s = a; s >= 4; s /= 2) {
    for (int32_t y = 0; y < s; ++y) {
      float* row = plane + size_t(y) * size_t(a);
      Analyze(filter, row, 1, temp, s);
      memcpy(row, temp, sizeof(float) * size_t(s));
    }
    for (int32_t x = 0; x < s; ++x) {
      Analyze(filter, plane + x, a, temp, s);
      for (int32_t y = 0; y < s; ++y) plane[size_t(y) * size_t(a) + size_t(x)] = temp[y];
    }
  }
}

SpihtCode EncodeSpihtPlane(const int32_t* coefficients, int32_t a, int64_t maxBits) {
  SpihtCode code;
  BitWriter out{&code, maxBits};
  const size_t n = size_t(a) * size_t(a);
  int32_t shift = 0;
  while ((1 << shift) < a) ++shift;
  const uint32_t mask = uint32_t(a) - 1;
  const uint32_t half = uint32_t(a) / 2;
  const uint32_t quarter = uint32_t(a) / 4;
  auto firstOffspring = [&](uint32_t c) { return ((c >> shift) << (shift + 1)) | ((c & mask) << 1); };
  auto hasOffspring = [&](uint32_t c) { return c != 0 && (c >> shift) < half && (c & mask) < half; };
  auto hasGrandchildren = [&](uint32_t c) { return c != 0 && (c >> shift) < quarter && (c & mask) < quarter; };

  // Largest key among all descendants (type A sets) and among those beyond the offspring
  // (type B sets), filled from the finest level up so that offspring come first.
  std::vector<int32_t> key(n), descendants(n, 0), beyond(n, 0);
  for (size_t c = 0; c < n; ++c) key[c] = SignificanceKey(coefficients[c]);
  for (int32_t i = int32_t(half) - 1; i >= 0; --i) {
    for (int32_t j = int32_t(half) - 1; j >= 0; --j) {
      const uint32_t c = (uint32_t(i) << shift) | uint32_t(j);
      if (!hasOffspring(c)) continue;
      const uint32_t o = firstOffspring(c);
      const uint32_t offspring[4] = {o, o + 1, o + uint32_t(a), o + uint32_t(a) + 1};
      int32_t all = 0, far = 0;
      for (uint32_t k : offspring) {
        all = std::max({all, key[k], descendants[k]});
        far = std::max(far, descendants[k]);
      }
      descendants[c] = all;
      beyond[c] = far;
    }
  }

  code.finestThreshold.assign(n, 0);
  std::vector<uint32_t> lip = {0, 1, uint32_t(a), uint32_t(a) + 1};
  std::vector<uint32_t> lis = {1u << 1, uint32_t(a) << 1, (uint32_t(a) + 1) << 1};
  std::vector<uint32_t> lsp;
  std::vector<uint32_t> keptLip, keptLis;
  for (int32_t t = kTopThreshold; t > 0 && !out.Full(); t /= 2) {
    const size_t lspBefore = lsp.size();
    keptLip.clear();
    for (uint32_t c : lip) {
      const bool significant = key[c] >= t;
      out.Put(significant);
      if (significant) {
        if (out.Put(coefficients[c] >= 0)) code.finestThreshold[c] = t;
        lsp.push_back(c);
      } else {
        keptLip.push_back(c);
      }
    }
    lip.swap(keptLip);
    keptLis.clear();
    for (size_t r = 0; r < lis.size(); ++r) {
      const uint32_t entry = lis[r];
      const uint32_t c = entry >> 1;
      const bool typeB = entry & 1u;
      const bool significant = (typeB ? beyond[c] : descendants[c]) >= t;
      out.Put(significant);
      if (!significant) {
        keptLis.push_back(entry);
        continue;
      }
      const uint32_t o = firstOffspring(c);
      if (typeB) {
        for (uint32_t k : {o, o + 1, o + uint32_t(a), o + uint32_t(a) + 1}) lis.push_back(k << 1);
        continue;
      }
      if (!hasOffspring(c)) continue;
      for (uint32_t k : {o, o + 1, o + uint32_t(a), o + uint32_t(a) + 1}) {
        const bool offspringSignificant = key[k] >= t;
        out.Put(offspringSignificant);
        if (offspringSignificant) {
          if (out.Put(coefficients[k] >= 0)) code.finestThreshold[k] = t;
          lsp.push_back(k);
        } else {
          lip.push_back(k);
        }
      }
      if (hasGrandchildren(c)) lis.push_back((c << 1) | 1u);
    }
    lis.swap(keptLis);
    for (size_t k = 0; k < lspBefore; ++k) {
      if (out.Put((coefficients[lsp[k]] & t) != 0)) code.finestThreshold[lsp[k]] = t;
    }
    code.bitsAfterPass.push_back(code.bitCount);
  }
  while (int32_t(code.bitsAfterPass.size()) < kPassCount) code.bitsAfterPass.push_back(code.bitCount);
  return code;
}

bool EncodeWaveletImage(const uint8_t* rgba, int32_t width, int32_t height,
                        const WaveletEncodeSettings& settings, std::vector<uint8_t>* file) {
  const WaveletFilter* filter = WaveletFilterOf(settings.filterType);
  if (!filter) {
    printf("Error: filter type %i is not one of 0 to 3\n", settings.filterType);
    return false;
  }
  if (width < 1 || height < 1 || width > 32767 || height > 32767) {
    printf("Error: a VW2 image is 1 to 32767 texels wide and high, not %ix%i\n", width, height);
    return false;
  }
  const int32_t channels = settings.channels == 4 ? 4 : 3;
  const int64_t headerBytes = kHeaderSize + int64_t(kChannelHeaderSize) * channels;
  // One byte per plane is held back for rounding each plane's bits up to whole bytes.
  const int64_t bitBudget = std::min<int64_t>((settings.byteBudget - headerBytes - channels) * 8, INT32_MAX);
  if (bitBudget < 0) {
    printf("Error: a budget of %lli bytes does not hold the %lli header bytes\n",
           (long long)settings.byteBudget, (long long)(headerBytes + channels));
    return false;
  }

  int32_t a = 2;
  while (a < width || a < height) a *= 2;
  const size_t n = size_t(a) * size_t(a);

  // The exact inverse of the decoder's conversion matrix (rows R, G, B; columns Y, Cb, Cr).
  const double m[3][3] = {{1.0, 0.0, 1.4022}, {1.0, -0.3456, -0.7145}, {1.0, 1.771, 0.0}};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double inv[3][3];
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }

  struct Plane {
    float scale = 0.0f;
    std::vector<int32_t> quantised;
    SpihtCode code;
    double weight = 1.0;  // how much one unit of error in this plane costs in R, G, B
  };
  std::vector<Plane> planes(channels);
  planes[0].weight = std::sqrt(1.771 * 1.771 + 0.3456 * 0.3456);
  planes[1].weight = std::sqrt(1.4022 * 1.4022 + 0.7145 * 0.7145);
  planes[2].weight = std::sqrt(3.0);
  std::vector<float> values(n), temp(a);
  for (int32_t c = 0; c < channels; ++c) {
    // The picture fills the top-left corner; the rest repeats its last row and column, which
    // costs fewer bits than a hard edge.
    for (int32_t y = 0; y < a; ++y) {
      const uint8_t* row = rgba + size_t(std::min(y, height - 1)) * size_t(width) * 4;
      for (int32_t x = 0; x < a; ++x) {
        const uint8_t* t = row + size_t(std::min(x, width - 1)) * 4;
        double v;
        if (c == 3) {
          v = t[3];
        } else {
          const int32_t component = c == 2 ? 0 : c + 1;  // planes Cb, Cr, Y; inverse rows Y, Cb, Cr
          v = inv[component][0] * t[0] + inv[component][1] * t[1] + inv[component][2] * t[2];
          if (component != 0) v += 128.0;
        }
        values[size_t(y) * size_t(a) + size_t(x)] = float(v);
      }
    }
    ForwardWaveletTransform(*filter, values.data(), a, temp.data());
    float scale = 0.0f;
    for (float v : values) scale = std::max(scale, std::fabs(v));
    Plane& p = planes[c];
    p.scale = scale;
    p.quantised.assign(n, 0);
    if (scale > 0.0f) {
      const double toUnits = 32767.0 / double(scale);
      for (size_t k = 0; k < n; ++k) {
        p.quantised[k] = int32_t(std::clamp(std::lround(double(values[k]) * toUnits), -32767l, 32767l));
      }
      p.code = EncodeSpihtPlane(p.quantised.data(), a, bitBudget);
    } else {
      p.code.bitsAfterPass.assign(kPassCount, 0);
    }
  }

  // Share the bits so that every plane stops near the same threshold measured in texel units:
  // passes are taken in the order of their threshold times the plane's step and weight, the
  // embedded streams making any cut a valid stream.
  struct Pass {
    double importance;
    int32_t plane;
    int32_t index;
  };
  std::vector<Pass> passes;
  for (int32_t c = 0; c < channels; ++c) {
    if (planes[c].scale <= 0.0f) continue;
    for (int32_t k = 0; k < kPassCount; ++k) {
      const double threshold = double(kTopThreshold >> k) * double(planes[c].scale) / 32767.0;
      passes.push_back({threshold * planes[c].weight, c, k});
    }
  }
  std::stable_sort(passes.begin(), passes.end(),
                   [](const Pass& x, const Pass& y) { return x.importance > y.importance; });
  std::vector<int64_t> bits(channels, 0);
  int64_t left = bitBudget;
  for (const Pass& pass : passes) {
    const SpihtCode& code = planes[pass.plane].code;
    const int64_t want = code.bitsAfterPass[pass.index] - bits[pass.plane];
    const int64_t take = std::min(want, left);
    bits[pass.plane] += take;
    left -= take;
    if (take < want) break;
  }

  // The decoder rebuilds a coefficient with its uncoded low bits at 0, at the bottom of the
  // interval the coded bits leave open. Now that every plane's cut is known, adding half of
  // each coefficient's last coded threshold moves that bottom to the nearest value instead.
  // The new values code a little differently, so each plane keeps whichever stream the
  // decoder itself brings closer to the true coefficients.
  SpihtPlaneDecoder decoder;
  for (int32_t c = 0; c < channels; ++c) {
    Plane& p = planes[c];
    if (bits[c] == 0) continue;
    if (!decoder.coefficients && !CreateSpihtPlaneDecoder(&decoder, a)) return false;
    auto errorOf = [&](const SpihtCode& code, int64_t bitCount) {
      DecodeSpihtPlane(&decoder, code.bytes.data(), int32_t((bitCount + 7) / 8), int32_t(bitCount));
      double sum = 0.0;
      for (size_t k = 0; k < n; ++k) {
        const double d = double(decoder.coefficients[k]) - double(p.quantised[k]);
        sum += d * d;
      }
      return sum;
    };
    std::vector<int32_t> recentred = p.quantised;
    const SpihtCode cut = EncodeSpihtPlane(p.quantised.data(), a, bits[c]);
    for (size_t k = 0; k < n; ++k) {
      const int32_t t = cut.finestThreshold[k];
      if (t >= 2) recentred[k] = std::min(recentred[k] + t / 2, 32767);
    }
    SpihtCode better = EncodeSpihtPlane(recentred.data(), a, bits[c]);
    const int64_t betterBits = std::min(bits[c], better.bitCount);
    if (errorOf(better, betterBits) < errorOf(p.code, bits[c])) {
      p.code = std::move(better);
      bits[c] = betterBits;
    }
  }
  DestroySpihtPlaneDecoder(&decoder);

  file->clear();
  PutUint16(file, uint16_t(width));
  PutUint16(file, uint16_t(height));
  file->push_back(uint8_t(channels));
  file->push_back(uint8_t(settings.filterType));
  PutUint16(file, 1);
  // A file shorter than its planes need is refused by the decoder; zero bytes after the last
  // plane's bits make up the difference, as a zero bit read there changes no coefficient.
  int64_t fileBytes = headerBytes;
  for (int32_t c = 0; c < channels; ++c) fileBytes += (bits[c] + 7) / 8;
  const int64_t padding = std::max<int64_t>(0, WaveletFileBytesNeeded(a) - fileBytes);
  for (int32_t c = 0; c < channels; ++c) {
    const Plane& p = planes[c];
    const int64_t byteCount = (bits[c] + 7) / 8;
    const int64_t storedBytes = byteCount + (c == channels - 1 ? padding : 0);
    uint32_t scaleBits;
    memcpy(&scaleBits, &p.scale, sizeof scaleBits);
    PutUint32(file, scaleBits);
    PutUint32(file, uint32_t(bits[c]));
    PutUint32(file, uint32_t(storedBytes));
    file->insert(file->end(), p.code.bytes.begin(), p.code.bytes.begin() + byteCount);
    if (bits[c] & 7) file->back() &= uint8_t((1u << (bits[c] & 7)) - 1);
    file->insert(file->end(), size_t(storedBytes - byteCount), 0);
  }
  return true;
}

double PictureQuality(const uint8_t* a, const uint8_t* b, int32_t width, int32_t height, bool withAlpha) {
  const size_t texels = size_t(width) * size_t(height);
  const int32_t components = withAlpha ? 4 : 3;
  double sum = 0.0;
  for (size_t t = 0; t < texels; ++t) {
    for (int32_t k = 0; k < components; ++k) {
      const double d = double(a[t * 4 + k]) - double(b[t * 4 + k]);
      sum += d * d;
    }
  }
  const double mse = sum / double(texels * components);
  if (mse <= 0.0) return 99.0;
  return std::min(99.0, 10.0 * std::log10(255.0 * 255.0 / mse));
}
