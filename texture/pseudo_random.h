// PseudoRandom: a linear congruential generator with the constants of the classic C runtime
// (state * 214013 + 2531011, result bits 16...30). It starts from seed 1, as the runtime's rand
// does. The texture manager owns the one a player draws from, so noise textures, tonal mip
// crops, the water's rain and the Noise effect take turns on one reproducible sequence, as they
// would on the runtime's.
#pragma once

#include <cstdint>

class PseudoRandom {
 public:
  // 0 ... 32767.
  int32_t Next() {
    state_ = state_ * 214013u + 2531011u;
    return int32_t((state_ >> 16) & 0x7FFF);
  }
  void Seed(uint32_t seed) { state_ = seed; }

 private:
  uint32_t state_ = 1;
};
