// The packed encoder: writes the bit streams the player's PackedDecoder reads — raw fields, blocks
// (raw or adaptive arithmetic coded), float, normal and face streams. The arithmetic coder is
// the exact inverse of the decoder: the same 40-bit interval arithmetic and frequency model,
// with the underflow bits held back until they resolve, and a flush that writes exactly the
// 40 bits the decoder's code register still holds, so that the next section starts where the
// decoder expects it.
#pragma once

#include <cstdint>
#include <vector>

class BitSink {
 public:
  void PutBit(uint32_t bit) {
    if ((count_ & 7) == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= uint8_t(1u << (count_ & 7));
    ++count_;
  }
  // Least significant bit first, as raw reads take them.
  void PutRaw(uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i) PutBit(uint32_t(value >> i) & 1);
  }
  void Append(const BitSink& other) {
    for (uint64_t i = 0; i < other.count_; ++i) PutBit((other.bytes_[i >> 3] >> (i & 7)) & 1);
  }
  uint64_t BitCount() const { return count_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t count_ = 0;
};

// One block's worth of values, each with its width, in order.
struct BlockValues {
  std::vector<uint32_t> values;
  std::vector<uint8_t> widths;
  void Add(uint32_t value, int bits) {
    values.push_back(value);
    widths.push_back(uint8_t(bits));
  }
};

// Writes a block header and the values: as the shortest of a raw block and arithmetic blocks
// with a few symbol widths, or forced raw.
void PutBlock(BitSink& sink, const BlockValues& block, bool allowArithmetic = true);
// An arithmetic block with symbols of m bits (1 ... 14).
void PutArithmeticBlock(BitSink& sink, const BlockValues& block, int m);

// Float stream: lo, hi, k, then count quantised values. k = 0 writes every value as lo.
void PutFloatStream(BitSink& sink, const float* values, int32_t count, int32_t stride, int k,
                    bool allowArithmetic = true);
// Normal stream of 6-bit elevation and azimuth codes.
void PutNormalStream(BitSink& sink, const float* normals, int32_t count, int32_t stride,
                     bool allowArithmetic = true);
// Face stream of 3 * faceCount indices, each below vertexCount.
void PutFaceStream(BitSink& sink, const int32_t* indices, int32_t faceCount, int32_t vertexCount,
                   bool allowArithmetic = true);

// The value lo + v * step decodes to for a k-bit code v, computed as the decoder does.
float DequantiseFloat(float lo, float hi, int k, uint32_t v);
