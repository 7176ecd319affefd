/*
 * Steps one process-wide 32-bit state, wrapping modulo 2^32, and returns its bits 16 to 30.
 */
#include "texture/pseudo_random.h"

namespace {
uint32_t state = 1;
}

int32_t PseudoRandom() {
  state = state * 214013u + 2531011u;
  return int32_t((state >> 16) & 0x7FFF);
}

void SeedPseudoRandom(uint32_t seed) { state = seed; }

uint32_t PseudoRandomState() { return state; }
