// SPIHT decoding of one VW2 coefficient plane: 15 bit planes from T = 2^14 down, root band 2 x 2.
//
// Two limits keep a plane's decoding inside its channel block: the bit budget the file states
// (checked between list entries and passes) and the coded size in bytes (checked on every read,
// so a budget larger than the data can never read past it). Where a bit cannot be read the
// decoder carries on with the rule that leaves the coefficient smallest.
#pragma once

#include <cstdint>

// Everything one plane needs, allocated once per plane; the lists never grow. The coefficients
// are a x a; each list holds what the coded bits can put in it (see CreateSpihtPlaneDecoder).
struct SpihtPlaneDecoder {
  int32_t size = 0;        // a, a power of two >= 2
  int32_t sizeShift = 0;   // log2(a)
  int32_t maxCodedBytes = 0;  // the lists are sized for planes coded in at most this many bytes
  int32_t* coefficients = nullptr;
  uint32_t* insignificantPixels = nullptr;  // LIP: coefficient indices
  uint32_t* insignificantSets = nullptr;    // LIS: index << 1 | 1 for type B (beyond the offspring)
  uint32_t* significantPixels = nullptr;    // LSP: index | sign bit in bit 31 (1 = positive)
  int64_t insignificantPixelCount = 0;
  int64_t insignificantSetCount = 0;
  int64_t significantPixelCount = 0;
};

// False when the memory for an a x a plane cannot be had (prints "Error: ..."). `maxCodedBytes`
// bounds the coded size of the planes it will decode; the default serves any.
bool CreateSpihtPlaneDecoder(SpihtPlaneDecoder* decoder, int32_t a, int32_t maxCodedBytes = INT32_MAX);
void DestroySpihtPlaneDecoder(SpihtPlaneDecoder* decoder);

// Decodes into decoder->coefficients (row-major, a x a) from `codedBytes` bytes of coded bits
// (no more than the decoder was made for are read).
void DecodeSpihtPlane(SpihtPlaneDecoder* decoder, const uint8_t* coded, int32_t codedBytes,
                      int32_t bitBudget);
