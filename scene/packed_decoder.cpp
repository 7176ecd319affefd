#include "scene/packed_decoder.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint64_t kTop = uint64_t(1) << 40;
constexpr uint64_t kHalf = uint64_t(1) << 39;
constexpr uint64_t kQuarter = uint64_t(1) << 38;

}  // namespace

int BitWidth(uint32_t n) {
  int w = 0;
  while (n) ++w, n >>= 1;
  return w;
}

void PackedDecoder::Start(const uint8_t* data, size_t size) {
  data_ = data;
  bitCount_ = uint64_t(size) * 8;
  position_ = 0;
  corrupt_ = false;
  problem_ = "";
  arithmetic_ = false;
  symbolBitsLeft_ = 0;
}

void PackedDecoder::Fail(const char* problem) {
  if (!corrupt_) problem_ = problem;
  corrupt_ = true;
}

uint32_t PackedDecoder::RawBit() {
  if (corrupt_) return 0;
  if (position_ >= bitCount_) {
    Fail("packed data runs past its end");
    return 0;
  }
  uint32_t bit = (data_[position_ >> 3] >> (position_ & 7)) & 1;
  ++position_;
  return bit;
}

uint32_t PackedDecoder::ReadRaw(int bits) {
  uint32_t value = 0;
  for (int i = 0; i < bits; ++i) value |= RawBit() << i;
  return value;
}

void PackedDecoder::BeginBlock() {
  arithmetic_ = false;
  if (ReadRaw(2) != 1) return;
  symbolBits_ = int(ReadRaw(6));
  // A symbol of 0 bits would never fill the bit buffer.
  if (symbolBits_ == 0 || symbolBits_ > kMaxSymbolBits) {
    Fail("arithmetic block with an impossible symbol width");
    return;
  }
  arithmetic_ = true;
  symbolBitsLeft_ = 0;
  model_.Reset(1 << symbolBits_);
  low_ = 0;
  high_ = kTop - 1;
  code_ = 0;
  for (int i = 0; i < 40; ++i) code_ = (code_ << 1) | RawBit();
}

uint32_t PackedDecoder::DecodeSymbol() {
  if (corrupt_) return 0;
  int n = model_.Size();
  uint64_t range = high_ - low_;
  uint64_t t1 = model_.Total() + 1;
  int32_t estimate = int32_t(int64_t((code_ - low_) * t1) / int64_t(range));
  uint64_t belowS = 0;
  int s = estimate < 0 ? n : model_.Find(uint64_t(estimate), &belowS);
  if (s == n) {
    Fail("arithmetic code matches no symbol");
    return 0;
  }
  // The estimate may land one symbol low, so the candidates are s - 1 ... s + 2 (from 0 at
  // the bottom). Their intervals do not overlap, so at most one holds the code and the order
  // of the tests does not change the result: the likeliest, s, goes first.
  int first = s > 0 ? s - 1 : 0;
  int symbol = -1;
  for (int j : {s, s - 1, s + 1, s + 2}) {
    if (j < first || j > first + 3 || j >= n) continue;
    uint64_t cumulative = j == s       ? belowS
                          : j == s - 1 ? belowS - model_.Count(j)
                          : j == s + 1 ? belowS + model_.Count(s)
                                       : belowS + model_.Count(s) + model_.Count(s + 1);
    uint64_t lowC = low_ + (range * cumulative) / t1;
    if (code_ < lowC) continue;
    uint64_t highC = low_ + (range * (cumulative + model_.Count(j))) / t1;
    if (code_ < highC) {
      symbol = j;
      low_ = lowC;
      high_ = highC;
      break;
    }
  }
  if (symbol < 0) {
    Fail("arithmetic code lies in no candidate's interval");
    return 0;
  }
  model_.Update(symbol);
  // The leading bits low and high share leave the interval as one shift (each of them one
  // round of the loop below); the loop then goes on with whatever is left.
  const uint64_t shared = (low_ ^ high_) << 24;  // bit 39 at the top of the word
  const int leading = shared ? __builtin_clzll(shared) : 40;
  if (leading > 0 && leading < 40) {
    const uint64_t mask = kTop - 1;
    low_ = (low_ << leading) & mask;
    high_ = ((high_ << leading) & mask) | ((uint64_t(1) << leading) - 1);
    uint64_t bits = 0;
    for (int i = 0; i < leading; ++i) bits = (bits << 1) | RawBit();
    code_ = ((code_ << leading) & mask) | bits;
    if (corrupt_) return uint32_t(symbol);
  }
  for (;;) {
    if ((low_ & kHalf) == (high_ & kHalf)) {
    } else if (low_ >= kQuarter && high_ < 3 * kQuarter) {
      low_ -= kQuarter;
      high_ -= kQuarter;
      code_ -= kQuarter;
    } else {
      break;
    }
    low_ = 2 * (low_ % kHalf);
    high_ = 2 * (high_ % kHalf) + 1;
    code_ = 2 * (code_ % kHalf) + RawBit();
    if (corrupt_) break;
  }
  return uint32_t(symbol);
}

uint32_t PackedDecoder::ReadValue(int bits) {
  if (!arithmetic_) return ReadRaw(bits);
  // Bits leave a symbol from its top, as many at a time as both the symbol and the value have.
  uint32_t value = 0;
  for (int taken = 0; taken < bits && !corrupt_;) {
    if (symbolBitsLeft_ == 0) {
      symbol_ = DecodeSymbol();
      symbolBitsLeft_ = symbolBits_;
      continue;
    }
    const int take = bits - taken < symbolBitsLeft_ ? bits - taken : symbolBitsLeft_;
    symbolBitsLeft_ -= take;
    value = (value << take) | ((symbol_ >> symbolBitsLeft_) & ((1u << take) - 1));
    taken += take;
  }
  return corrupt_ ? 0 : value;
}

void PackedDecoder::ReadFloatStream(int32_t count, std::vector<float>& out) {
  uint32_t loBits = ReadRaw(32), hiBits = ReadRaw(32);
  int k = int(ReadRaw(8));
  float lo, hi;
  std::memcpy(&lo, &loBits, 4);
  std::memcpy(&hi, &hiBits, 4);
  if (k > 32) {
    Fail("float stream wider than 32 bits");
    return;
  }
  // A width of 0 means every value is lo; the step (hi - lo) / 0 would turn them into NaN.
  float step = k == 0 ? 0.0f : (hi - lo) * (1.0f / float(double((uint64_t(1) << k) - 1)));
  BeginBlock();
  for (int32_t i = 0; i < count && !corrupt_; ++i) {
    uint32_t v = ReadValue(k);
    if (!corrupt_) out.push_back(lo + float(v) * step);
  }
  EndBlock();
}

void PackedDecoder::ReadNormalStream(int32_t count, std::vector<float>& out) {
  BeginBlock();
  for (int32_t i = 0; i < count && !corrupt_; ++i) {
    uint32_t e = ReadValue(6), a = ReadValue(6);
    if (corrupt_) break;
    float elevation = (float(e) * 0.015873017f * 2.0f - 1.0f) * 1.5708f;
    float azimuth = (float(a) * 0.015873017f * 2.0f - 1.0f) * 3.1416f;
    out.push_back(std::cos(elevation) * std::cos(azimuth));
    out.push_back(std::cos(elevation) * std::sin(azimuth));
    out.push_back(std::sin(elevation));
  }
  EndBlock();
}

bool PackedDecoder::ReadFaceStream(int32_t vertexCount, int32_t faceCount, std::vector<int32_t>& indices) {
  int width = BitWidth(uint32_t(vertexCount));
  BeginBlock();
  int32_t recent[16] = {};
  int32_t nextNew = 0;
  int parity = 0;
  int32_t count = 3 * faceCount;
  for (int32_t i = 0; i < count && !corrupt_; ++i) {
    int32_t index;
    switch (ReadValue(2)) {
      case 0:
        index = parity == 0 ? recent[2] : recent[1];
        parity ^= 1;
        break;
      case 1:
        index = nextNew++;
        std::memmove(recent + 1, recent, 15 * sizeof(int32_t));
        recent[0] = index;
        parity = 1;
        break;
      case 2: {
        int j = int(ReadValue(4));
        index = recent[j];
        std::memmove(recent + 1, recent, size_t(j) * sizeof(int32_t));
        recent[0] = index;
        parity = 1;
        break;
      }
      default:
        index = int32_t(ReadValue(width));
        std::memmove(recent + 1, recent, 15 * sizeof(int32_t));
        recent[0] = index;
        parity = 1;
        break;
    }
    if (index >= vertexCount) Fail("face stream names a vertex beyond the vertex count");
    if (!corrupt_) indices.push_back(index);
  }
  EndBlock();
  return !corrupt_;
}
