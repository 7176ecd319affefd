/*
 * Computes a CRC-32 eight bytes per step from tables the constructor fills, then takes the
 * remainder byte by byte.
 */
#include "vfs/rar_crc32.h"

#include <cstring>

RarCrc32::RarCrc32() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[0][i] = c;
  }
  // Slicing by eight: a member of many megabytes is checked at several bytes per cycle.
  for (int t = 1; t < 8; t++)
    for (int i = 0; i < 256; i++) table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
}

uint32_t RarCrc32::Update(uint32_t crc, const uint8_t* data, size_t size) const {
  // The inversions here and on return cancel out across calls, so a result passed back as crc
  // continues the sum.
  uint32_t c = ~crc;
  while (size >= 8) {
    uint32_t lo, hi;
    memcpy(&lo, data, 4);
    memcpy(&hi, data + 4, 4);
    lo ^= c;
    // table[n] carries a byte past n more: the step's first byte has seven after it, the last
    // none.
    c = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^ table[4][lo >> 24] ^
        table[3][hi & 0xFF] ^ table[2][(hi >> 8) & 0xFF] ^ table[1][(hi >> 16) & 0xFF] ^ table[0][hi >> 24];
    data += 8;
    size -= 8;
  }
  while (size--) c = table[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return ~c;
}
