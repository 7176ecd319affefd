// PackedDecoder: the bit-stream reader of packed vertex and face data, with its 40-bit
// adaptive arithmetic decoder.
//
// A stream is a run of sections; each opens with a 2-bit block header: mode 1 is arithmetic
// coded with symbols of m bits (a raw 6-bit field), anything else is raw. Values of k bits are
// read from the block in either mode; after a section the mode is raw again and the next
// fields are read from the bit position the arithmetic decoder has reached.
//
// Every read is checked against the end of the data: running past it, a symbol no interval
// holds, or a field out of its range marks the stream corrupt, after which every read gives 0
// and the caller stops at its next check. So corrupt files cost an error line, never an
// out-of-bounds access. One decoder is shared by all scenes of a renderer; its frequency table
// is allocated once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/frequency_table.h"

class PackedDecoder {
 public:
  static constexpr int kMaxSymbolBits = 14;

  PackedDecoder() = default;
  PackedDecoder(const PackedDecoder&) = delete;
  PackedDecoder& operator=(const PackedDecoder&) = delete;

  // Starts reading size bytes at data from bit 0, in raw mode.
  void Start(const uint8_t* data, size_t size);
  bool Corrupt() const { return corrupt_; }
  const char* Problem() const { return problem_; }

  uint32_t ReadRaw(int bits);
  // Block header: 2-bit mode, for mode 1 the symbol width and the decoder's start.
  void BeginBlock();
  void EndBlock() { arithmetic_ = false; }
  // A value of bits (0 ... 32) from the current block.
  uint32_t ReadValue(int bits);

  // Sections. Each appends the count values it decodes to out and ends in raw mode. A count
  // comes from a header the data need not bear out, so out grows only as far as decoding
  // gets: a stream that turns out corrupt stops where it did, having cost what it decoded.
  void ReadFloatStream(int32_t count, std::vector<float>& out);
  // Three floats per normal.
  void ReadNormalStream(int32_t count, std::vector<float>& out);
  // 3 * faceCount indices; false when the stream is corrupt or names an index at or beyond
  // vertexCount.
  bool ReadFaceStream(int32_t vertexCount, int32_t faceCount, std::vector<int32_t>& indices);

 private:
  void Fail(const char* problem);
  uint32_t RawBit();
  uint32_t DecodeSymbol();

  const uint8_t* data_ = nullptr;
  uint64_t bitCount_ = 0;
  uint64_t position_ = 0;
  bool corrupt_ = false;
  const char* problem_ = "";

  bool arithmetic_ = false;
  int symbolBits_ = 0;
  uint32_t symbol_ = 0;
  int symbolBitsLeft_ = 0;
  uint64_t low_ = 0, high_ = 0, code_ = 0;
  FrequencyTable model_;
};

// Number of bits needed to write n in base 2 (0 for 0).
int BitWidth(uint32_t n);
