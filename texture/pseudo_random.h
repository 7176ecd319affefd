// The process-wide pseudo-random generator: a linear congruential generator with the
// constants of the classic C runtime (state * 214013 + 2531011, result bits 16...30), so noise
// textures, tonal mip crops and the Noise effect draw from one reproducible sequence. Starts
// from seed 1, as the runtime's rand does. Single-threaded.
#pragma once

#include <cstdint>

// 0 ... 32767.
int32_t PseudoRandom();
void SeedPseudoRandom(uint32_t seed);
// The generator's state: seeding with it later continues the sequence from here.
uint32_t PseudoRandomState();
