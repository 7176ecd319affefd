// The standard reflected CRC-32 (polynomial 0xEDB88320) that RAR stores for each member,
// and whose low 16 bits are the header checksums.
#pragma once

#include <cstddef>
#include <cstdint>

struct RarCrc32 {
  uint32_t table[8][256];

  RarCrc32();
  // Continues a running CRC: start with Update(0, ...), feed further pieces with the result.
  uint32_t Update(uint32_t crc, const uint8_t* data, size_t size) const;
};
