// Canonical Huffman decoding for the RAR 2.0 tables (code lengths 1 to 15; 0 = unused).
//
// Codes of up to kFastBits are found with one table look-up, longer ones by comparing
// against the per-length limits. A set of lengths that over-fills the code space is not a
// code and is refused; an incomplete set is accepted (encoders send them), and a bit pattern
// that falls in its unused part decodes as an error.
#pragma once

#include <cstdint>

#include "vfs/rar_bit_input.h"

class RarDecodeTable {
 public:
  static constexpr int kMaxSymbols = 298;

  bool Build(const uint8_t* lengths, int symbolCount);
  // Needs a Fill of the input since the last 40 bits consumed. -1 for an invalid code.
  inline int Decode(RarBitInput& in) const {
    uint32_t code = in.Peek16();
    uint32_t entry = fast_[code >> (16 - kFastBits)];
    if (entry != 0) {
      in.Skip(entry & 15);
      return static_cast<int>(entry >> 4);
    }
    return DecodeLong(in, code);
  }

 private:
  static constexpr int kFastBits = 10;
  int DecodeLong(RarBitInput& in, uint32_t code) const;

  uint16_t fast_[1 << kFastBits] = {};
  uint32_t limit_[16] = {};   // one past the last code of each length, left-aligned to 16 bits
  uint16_t first_[16] = {};   // index in symbols_ of the first code of each length
  uint16_t symbols_[kMaxSymbols] = {};
};
