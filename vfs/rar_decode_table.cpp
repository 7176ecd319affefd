/*
 * Build turns code lengths into a direct table for short codes and per-length limits for
 * DecodeLong. It checks the lengths before writing any member, so a refused set leaves the old
 * table in place.
 */
#include "vfs/rar_decode_table.h"

#include <cstring>

bool RarDecodeTable::Build(const uint8_t* lengths, int symbolCount) {
  if (symbolCount > kMaxSymbols) return false;
  int counts[16] = {};
  for (int i = 0; i < symbolCount; i++) counts[lengths[i] & 15]++;
  counts[0] = 0;
  int64_t room = 1;
  for (int len = 1; len < 16; len++) {
    // Counts the codes still free at this length: three symbols of length 1 give 2 - 3 = -1 and
    // are refused.
    room = room * 2 - counts[len];
    if (room < 0) return false;
  }
  uint32_t code = 0;
  int next[16] = {};
  int index = 0;
  for (int len = 1; len < 16; len++) {
    first_[len] = static_cast<uint16_t>(index);
    next[len] = index;
    index += counts[len];
    code += counts[len];
    limit_[len] = code << (16 - len);
    code <<= 1;
  }
  for (int i = 0; i < symbolCount; i++)
    if (lengths[i] & 15) symbols_[next[lengths[i] & 15]++] = static_cast<uint16_t>(i);

  memset(fast_, 0, sizeof(fast_));
  uint32_t start = 0;
  for (int len = 1; len <= kFastBits; len++) {
    uint32_t span = 1u << (kFastBits - len);
    for (int k = 0; k < counts[len]; k++) {
      // The length is at least 1, so a zero entry can only mean that no short code matches.
      uint16_t entry = static_cast<uint16_t>((symbols_[first_[len] + k] << 4) | len);
      for (uint32_t j = 0; j < span; j++) fast_[start + j] = entry;
      start += span;
    }
  }
  return true;
}

int RarDecodeTable::DecodeLong(RarBitInput& in, uint32_t code) const {
  uint32_t base = limit_[kFastBits];
  for (int len = kFastBits + 1; len < 16; len++) {
    if (code < limit_[len]) {
      in.Skip(len);
      // base is the first code of this length, left-aligned, so the shifted difference counts
      // symbols from first_.
      return symbols_[first_[len] + ((code - base) >> (16 - len))];
    }
    base = limit_[len];
  }
  return -1;
}
