#include "texture/palette_quantiser.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "texture/mipmaps.h"
#include "texture/texture.h"

namespace {

constexpr int kNetSize = NeuQuant::kNetSize;
constexpr int kMaxNetPos = kNetSize - 1;
constexpr int kSampleFactor = 30;

// Colour components are held with 4 fraction bits while learning.
constexpr int kNetBiasShift = 4;
constexpr int kCycles = 100;

// Frequencies and biases are fractions of 16 bits.
constexpr int kIntBiasShift = 16;
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
constexpr int kBeta = kIntBias >> kBetaShift;  // 1/1024
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);

// The neighbourhood radius starts at 32 neurons, with 6 fraction bits, and shrinks by 1/30
// per cycle.
constexpr int kInitRad = kNetSize >> 3;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
constexpr int kInitRadius = kInitRad * kRadiusBias;
constexpr int kRadiusDec = 30;

// The learning rate starts at 1.0 with 10 fraction bits.
constexpr int kAlphaBiasShift = 10;
constexpr int kInitAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBShift = kAlphaBiasShift + kRadBiasShift;
constexpr int kAlphaRadBias = 1 << kAlphaRadBShift;

// A sample step that is no divisor of the length visits the texels in a scattered order.
constexpr int kPrimes[4] = {499, 491, 487, 503};

void SetRadPower(int* radPower, int rad, int alpha) {
  for (int i = 0; i < rad; ++i) radPower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
}

// Smooth normal maps repeat their colours many times over, and the search is the cost of the
// mapping: answers are kept per colour in a direct-mapped table (the same answers, found once).
class IndexCache {
 public:
  explicit IndexCache(const NeuQuant& net) : net_(net), slots_(new Slot[kSlots]()) {}

  uint8_t Map(uint8_t c1, uint8_t c2, uint8_t c3) {
    const uint32_t colour = uint32_t(c1) << 16 | uint32_t(c2) << 8 | c3;
    Slot& slot = slots_[(colour * 2654435761u) >> (32 - kSlotBits)];
    if (slot.key != colour + 1) {
      slot.key = colour + 1;
      slot.index = uint8_t(net_.Map(c1, c2, c3));
    }
    return slot.index;
  }

  // Replaces each 3-byte texel by its palette index, in place (index i is written at byte i,
  // behind every byte still to be read).
  void MapTexels(uint8_t* texels, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* t = texels + size_t(i) * 3;
      texels[i] = Map(t[0], t[1], t[2]);
    }
  }

 private:
  static constexpr int kSlotBits = 16;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  struct Slot {
    uint32_t key;  // colour + 1; 0 is an empty slot
    uint8_t index;
  };
  const NeuQuant& net_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace

void NeuQuant::Learn(const uint8_t* bytes, int32_t length, int32_t sampleFactor) {
  for (int i = 0; i < kNetSize; ++i) {
    int* n = network_[i];
    n[0] = n[1] = n[2] = (i << (kNetBiasShift + 8)) / kNetSize;
    n[3] = 0;
    freq_[i] = kIntBias / kNetSize;
    bias_[i] = 0;
  }

  length -= length % 3;
  const int alphaDec = 30 + (sampleFactor - 1) / 3;
  int samples = length / (3 * sampleFactor);
  // A map too small for one sample still has texels worth learning: each is taken once.
  if (samples == 0) samples = length / 3;
  // Below 100 samples a cycle would be 0 samples long.
  const int delta = samples / kCycles > 0 ? samples / kCycles : 1;
  int alpha = kInitAlpha;
  int radius = kInitRadius;
  int rad = radius >> kRadiusBiasShift;
  if (rad <= 1) rad = 0;
  SetRadPower(radPower_, rad, alpha);

  int step = 3 * kPrimes[3];
  for (int i = 0; i < 3; ++i) {
    if (length % kPrimes[i] != 0) {
      step = 3 * kPrimes[i];
      break;
    }
  }

  int32_t pos = 0;
  for (int i = 1; i <= samples; ++i) {
    const uint8_t* p = bytes + pos;
    ContestAndAlter(alpha, rad, p[0] << kNetBiasShift, p[1] << kNetBiasShift, p[2] << kNetBiasShift);
    // The published loop subtracts the length once; for a map shorter than the step that
    // would still lie past its end.
    pos = int32_t((int64_t(pos) + step) % length);
    if (i % delta == 0) {
      alpha -= alpha / alphaDec;
      radius -= radius / kRadiusDec;
      rad = radius >> kRadiusBiasShift;
      if (rad <= 1) rad = 0;
      SetRadPower(radPower_, rad, alpha);
    }
  }

  for (int i = 0; i < kNetSize; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int v = (network_[i][j] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift;
      network_[i][j] = v > 255 ? 255 : v;
    }
    network_[i][3] = i;
  }
}

void NeuQuant::ContestAndAlter(int alpha, int rad, int c1, int c2, int c3) {
  const int winner = Contest(c1, c2, c3);
  AlterSingle(alpha, winner, c1, c2, c3);
  if (rad) AlterNeighbours(rad, winner, c1, c2, c3);
}

// The nearest neuron gains frequency; the winner is the nearest after each neuron's bias, which
// favours neurons that seldom win, so none stays unused.
int NeuQuant::Contest(int c1, int c2, int c3) {
  int bestDist = INT_MAX;
  int bestBiasDist = bestDist;
  int bestPos = -1;
  int bestBiasPos = -1;
  for (int i = 0; i < kNetSize; ++i) {
    const int* n = network_[i];
    const int dist = std::abs(n[0] - c1) + std::abs(n[1] - c2) + std::abs(n[2] - c3);
    if (dist < bestDist) {
      bestDist = dist;
      bestPos = i;
    }
    const int biasDist = dist - (bias_[i] >> (kIntBiasShift - kNetBiasShift));
    if (biasDist < bestBiasDist) {
      bestBiasDist = biasDist;
      bestBiasPos = i;
    }
    const int betaFreq = freq_[i] >> kBetaShift;
    freq_[i] -= betaFreq;
    bias_[i] += betaFreq << kGammaShift;
  }
  freq_[bestPos] += kBeta;
  bias_[bestPos] -= kBetaGamma;
  return bestBiasPos;
}

void NeuQuant::AlterSingle(int alpha, int i, int c1, int c2, int c3) {
  int* n = network_[i];
  n[0] -= (alpha * (n[0] - c1)) / kInitAlpha;
  n[1] -= (alpha * (n[1] - c2)) / kInitAlpha;
  n[2] -= (alpha * (n[2] - c3)) / kInitAlpha;
}

void NeuQuant::AlterNeighbours(int rad, int i, int c1, int c2, int c3) {
  int lo = i - rad;
  if (lo < -1) lo = -1;
  int hi = i + rad;
  if (hi > kNetSize) hi = kNetSize;
  int j = i + 1;
  int k = i - 1;
  int q = 0;
  while (j < hi || k > lo) {
    const int a = radPower_[++q];
    if (j < hi) {
      int* p = network_[j++];
      p[0] -= (a * (p[0] - c1)) / kAlphaRadBias;
      p[1] -= (a * (p[1] - c2)) / kAlphaRadBias;
      p[2] -= (a * (p[2] - c3)) / kAlphaRadBias;
    }
    if (k > lo) {
      int* p = network_[k--];
      p[0] -= (a * (p[0] - c1)) / kAlphaRadBias;
      p[1] -= (a * (p[1] - c2)) / kAlphaRadBias;
      p[2] -= (a * (p[2] - c3)) / kAlphaRadBias;
    }
  }
}

void NeuQuant::WritePalette(uint8_t* bgr) const {
  for (int i = 0; i < kNetSize; ++i) {
    bgr[3 * i] = uint8_t(network_[i][2]);
    bgr[3 * i + 1] = uint8_t(network_[i][1]);
    bgr[3 * i + 2] = uint8_t(network_[i][0]);
  }
}

void NeuQuant::BuildIndex() {
  int previousCol = 0;
  int startPos = 0;
  for (int i = 0; i < kNetSize; ++i) {
    int* p = network_[i];
    int smallPos = i;
    int smallVal = p[1];
    for (int j = i + 1; j < kNetSize; ++j) {
      if (network_[j][1] < smallVal) {
        smallPos = j;
        smallVal = network_[j][1];
      }
    }
    if (i != smallPos) {
      int* q = network_[smallPos];
      for (int c = 0; c < 4; ++c) {
        const int t = q[c];
        q[c] = p[c];
        p[c] = t;
      }
    }
    if (smallVal != previousCol) {
      netIndex_[previousCol] = (startPos + i) >> 1;
      for (int j = previousCol + 1; j < smallVal; ++j) netIndex_[j] = i;
      previousCol = smallVal;
      startPos = i;
    }
  }
  netIndex_[previousCol] = (startPos + kMaxNetPos) >> 1;
  for (int j = previousCol + 1; j < 256; ++j) netIndex_[j] = kMaxNetPos;
}

// Walks outwards from the neurons whose second component is nearest: once that component alone
// is as far as the best sum, no neuron further out in that direction can be nearer.
int NeuQuant::Map(int c1, int c2, int c3) const {
  int bestDist = 1000;
  int best = -1;
  int i = netIndex_[c2 & 0xFF];
  int j = i - 1;
  while (i < kNetSize || j >= 0) {
    if (i < kNetSize) {
      const int* p = network_[i];
      int dist = p[1] - c2;
      if (dist >= bestDist) {
        i = kNetSize;
      } else {
        ++i;
        if (dist < 0) dist = -dist;
        dist += std::abs(p[0] - c1);
        if (dist < bestDist) {
          dist += std::abs(p[2] - c3);
          if (dist < bestDist) {
            bestDist = dist;
            best = p[3];
          }
        }
      }
    }
    if (j >= 0) {
      const int* p = network_[j];
      int dist = c2 - p[1];
      if (dist >= bestDist) {
        j = -1;
      } else {
        --j;
        if (dist < 0) dist = -dist;
        dist += std::abs(p[0] - c1);
        if (dist < bestDist) {
          dist += std::abs(p[2] - c3);
          if (dist < bestDist) {
            bestDist = dist;
            best = p[3];
          }
        }
      }
    }
  }
  return best;
}

void RenormalisePalette(uint8_t* bgr) {
  for (int i = 0; i < kNetSize; ++i) {
    uint8_t* e = bgr + 3 * i;
    float v[3];
    for (int c = 0; c < 3; ++c) v[c] = (e[c] - 128) / 127.0f;
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0) {
      // Entry order is B, G, R: straight up is blue.
      e[0] = 255;
      e[1] = 128;
      e[2] = 128;
      continue;
    }
    for (int c = 0; c < 3; ++c) e[c] = uint8_t(int(v[c] / length * 127 + 128));
  }
}

void Palettise(Texture* t) {
  if (t->bitsPerPixel != 24 || !t->pixels) return;
  std::printf("  NeuQuant colour quantisation of the normal map.\n");
  t->flags |= kTexturePalettised;
  t->bitsPerPixel = 8;
  t->palette.reset(new uint8_t[768]);

  NeuQuant net;
  const int32_t texels = t->width * t->height;
  net.Learn(t->pixels.get(), texels * 3, kSampleFactor);
  net.WritePalette(t->palette.get());
  RenormalisePalette(t->palette.get());
  net.BuildIndex();

  IndexCache cache(net);
  cache.MapTexels(t->pixels.get(), texels);
  int32_t w = t->width;
  int32_t h = t->height;
  for (int32_t level = 0; level < t->mipCount && level < kMaxMipLevels; ++level) {
    w = MipSide(w);
    h = MipSide(h);
    if (t->mipLevels[level]) cache.MapTexels(t->mipLevels[level].get(), w * h);
  }
}
