/*
 * Encodes floats, normals and face indices as bit-packed sections. Each stream function first
 * reduces its input to a list of values with bit widths, then hands the list to PutBlock, which
 * writes it raw or arithmetic coded, whichever is shorter. The arithmetic coder adapts its symbol
 * counts as it goes, so encoder and decoder must update them in the same order.
 */
#include "tools/v3dc/packed_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/frequency_table.h"
#include "scene/packed_decoder.h"

namespace {

// The coder's interval lives in 40 bits: low and high stay below kTop, and kHalf is their top bit.
constexpr uint64_t kTop = uint64_t(1) << 40;
constexpr uint64_t kHalf = uint64_t(1) << 39;
constexpr uint64_t kQuarter = uint64_t(1) << 38;

class ArithmeticEncoder {
 public:
  ArithmeticEncoder(BitSink& sink, int m) : sink_(sink) { model_.Reset(1 << m); }

  void Encode(uint32_t symbol) {
    uint64_t range = high_ - low_;
    // The symbol's share of the interval is cut out by cumulative counts over the total plus one.
    // The products fit 64 bits as long as the model's total stays below 2^24.
    uint64_t t1 = model_.Total() + 1;
    uint64_t cumulative = model_.Below(int(symbol));
    uint64_t lowC = low_ + (range * cumulative) / t1;
    uint64_t highC = low_ + (range * (cumulative + model_.Count(int(symbol)))) / t1;
    low_ = lowC;
    high_ = highC;
    // Updated only after the bounds are computed, because the decoder knows the symbol only after
    // using the old counts.
    model_.Update(int(symbol));
    for (;;) {
      // Shifts out top bits that are settled. If low and high straddle the middle within the two
      // inner quarters, the bit is still open, so it is counted as pending. As fractions of kTop,
      // 0.3 and 0.6 become 0.05 and 0.35, then double to 0.1 and 0.7.
      if ((low_ & kHalf) == (high_ & kHalf)) {
        Emit((low_ & kHalf) ? 1 : 0);
      } else if (low_ >= kQuarter && high_ < 3 * kQuarter) {
        ++pending_;
        low_ -= kQuarter;
        high_ -= kQuarter;
      } else {
        break;
      }
      low_ = 2 * (low_ % kHalf);
      high_ = 2 * (high_ % kHalf) + 1;
    }
  }

  // The decoder's code register holds 40 bits beyond the last shift: write low itself, whose
  // top bit also resolves the underflow bits still pending.
  void Finish() {
    Emit(uint32_t(low_ >> 39) & 1);
    for (int i = 38; i >= 0; --i) sink_.PutBit(uint32_t(low_ >> i) & 1);
  }

 private:
  void Emit(uint32_t bit) {
    sink_.PutBit(bit);
    // Each pending bit turns out to be the opposite of the bit that resolves it.
    for (; pending_ > 0; --pending_) sink_.PutBit(bit ^ 1);
  }

  BitSink& sink_;
  FrequencyTable model_;
  uint64_t low_ = 0, high_ = kTop - 1;
  uint64_t pending_ = 0;
};

void PutRawBlock(BitSink& sink, const BlockValues& block) {
  sink.PutRaw(0, 2);
  for (size_t i = 0; i < block.values.size(); ++i) sink.PutRaw(block.values[i], block.widths[i]);
}

}  // namespace

void PutArithmeticBlock(BitSink& sink, const BlockValues& block, int m) {
  sink.PutRaw(1, 2);
  sink.PutRaw(uint32_t(m), 6);
  ArithmeticEncoder encoder(sink, m);
  // Values run most significant bit first into symbols of m bits; the last symbol is padded
  // with zeros, which the decoder drops at the end of the section.
  uint32_t symbol = 0;
  int filled = 0;
  for (size_t i = 0; i < block.values.size(); ++i)
    for (int b = block.widths[i] - 1; b >= 0; --b) {
      symbol = (symbol << 1) | ((block.values[i] >> b) & 1);
      if (++filled == m) {
        encoder.Encode(symbol);
        symbol = 0;
        filled = 0;
      }
    }
  // With m = 4, a single 6-bit value fills one symbol and leaves 2 bits, which are shifted up by
  // 2.
  if (filled > 0) encoder.Encode(symbol << (m - filled));
  encoder.Finish();
}

// Raw is the baseline, and a trial replaces it only when strictly shorter. Trials go to sinks of
// their own, so the caller's sink receives just the winner.
void PutBlock(BitSink& sink, const BlockValues& block, bool allowArithmetic) {
  BitSink best;
  PutRawBlock(best, block);
  if (allowArithmetic) {
    for (int m : {2, 4, 6, 8, 12}) {
      BitSink trial;
      PutArithmeticBlock(trial, block, m);
      if (trial.BitCount() < best.BitCount()) best = trial;
    }
  }
  sink.Append(best);
}

// PutFloatStream compares candidate codes through this function, so its float steps have to match
// the decoder's. The shift is done in 64 bits because k may be 32.
float DequantiseFloat(float lo, float hi, int k, uint32_t v) {
  float step = k == 0 ? 0.0f : (hi - lo) * (1.0f / float(double((uint64_t(1) << k) - 1)));
  return lo + float(v) * step;
}

// Writes the minimum, the maximum and k as a 72-bit header, then one k-bit code per value. The
// stride counts floats, not bytes. An empty stream has both bounds at 0.
void PutFloatStream(BitSink& sink, const float* values, int32_t count, int32_t stride, int k,
                    bool allowArithmetic) {
  float lo = 0, hi = 0;
  if (count > 0) {
    lo = hi = values[0];
    for (int32_t i = 1; i < count; ++i) {
      float v = values[size_t(i) * size_t(stride)];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  uint32_t loBits, hiBits;
  std::memcpy(&loBits, &lo, 4);
  std::memcpy(&hiBits, &hi, 4);
  sink.PutRaw(loBits, 32);
  sink.PutRaw(hiBits, 32);
  sink.PutRaw(uint32_t(k), 8);
  BlockValues block;
  uint64_t top = k == 0 ? 0 : (uint64_t(1) << k) - 1;
  for (int32_t i = 0; i < count; ++i) {
    float x = values[size_t(i) * size_t(stride)];
    uint32_t v = 0;
    // With k = 0 or all values equal the codes stay 0, which decodes to lo, and the division by
    // zero is avoided.
    if (k > 0 && hi > lo) {
      // For the range 0 ... 10 and k = 8, 2.5 gives 63.75 and so code 64.
      double q = std::round(double(x - lo) / double(hi - lo) * double(top));
      v = uint32_t(std::clamp(q, 0.0, double(top)));
      // The decoder's float arithmetic may land a code off its ideal value; take the code
      // whose decoded value is nearest.
      float best = std::fabs(DequantiseFloat(lo, hi, k, v) - x);
      for (int64_t c : {int64_t(v) - 1, int64_t(v) + 1}) {
        if (c < 0 || uint64_t(c) > top) continue;
        float d = std::fabs(DequantiseFloat(lo, hi, k, uint32_t(c)) - x);
        if (d < best) best = d, v = uint32_t(c);
      }
    }
    block.Add(v, k);
  }
  PutBlock(sink, block, allowArithmetic);
}

// Stores each normal as two 6-bit angles, elevation and then azimuth. Input need not be of unit
// length; a zero vector is taken as (0, 0, 1).
void PutNormalStream(BitSink& sink, const float* normals, int32_t count, int32_t stride,
                     bool allowArithmetic) {
  BlockValues block;
  for (int32_t i = 0; i < count; ++i) {
    const float* n = normals + size_t(i) * size_t(stride);
    double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    double x = len > 0 ? n[0] / len : 0, y = len > 0 ? n[1] / len : 0, z = len > 0 ? n[2] / len : 1;
    // Rounding can push z slightly beyond 1, where asin would return NaN.
    double elevation = std::asin(std::clamp(z, -1.0, 1.0));
    double azimuth = std::atan2(y, x);
    auto code = [](double angle, double half) {
      // Maps -half ... half to 0 ... 63, so an angle of 0 gives 31.5 and rounds to 32.
      return uint32_t(std::clamp(std::round((angle / half + 1.0) / 2.0 * 63.0), 0.0, 63.0));
    };
    block.Add(code(elevation, 1.5708), 6);
    block.Add(code(azimuth, 3.1416), 6);
  }
  PutBlock(sink, block, allowArithmetic);
}

// Codes each index by the cheapest case that fits: a predicted recent index, the next unused one,
// one of the last 16, or the full number. The recent list and parity are state the decoder has to
// rebuild step by step.
void PutFaceStream(BitSink& sink, const int32_t* indices, int32_t faceCount, int32_t vertexCount,
                   bool allowArithmetic) {
  int width = BitWidth(uint32_t(vertexCount));
  BlockValues block;
  int32_t recent[16] = {};
  int32_t nextNew = 0;
  int parity = 0;
  for (int32_t i = 0; i < 3 * faceCount; ++i) {
    int32_t x = indices[i];
    // With 5, 4, 3 at the front and parity 1, the indices 4 and then 3 take 2 bits each. The list
    // is left unchanged.
    if (recent[parity == 0 ? 2 : 1] == x) {
      block.Add(0, 2);
      parity ^= 1;
      continue;
    }
    if (x == nextNew) {
      block.Add(1, 2);
      ++nextNew;
      std::memmove(recent + 1, recent, 15 * sizeof(int32_t));
    } else {
      int j = 0;
      while (j < 16 && recent[j] != x) ++j;
      if (j < 16) {
        block.Add(2, 2);
        block.Add(uint32_t(j), 4);
        // Moves the hit to the front: only the entries before it shift, so a, b, c with a hit on c
        // becomes c, a, b.
        std::memmove(recent + 1, recent, size_t(j) * sizeof(int32_t));
      } else {
        block.Add(3, 2);
        block.Add(uint32_t(x), width);
        std::memmove(recent + 1, recent, 15 * sizeof(int32_t));
      }
    }
    recent[0] = x;
    parity = 1;
  }
  PutBlock(sink, block, allowArithmetic);
}
