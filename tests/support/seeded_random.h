// A small deterministic generator for the seeded random tests, so that a failing case is
// found again by its seed: a linear congruential step whose high bits are used.
#pragma once

#include <cstdint>

struct SeededRandom {
  uint32_t state;

  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int below(int n) { return int(next() % uint32_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  float unit() { return float(next() & 0xFFFF) / 65535.0f; }  // [0, 1]
  float between(float a, float b) { return a + (b - a) * unit(); }
};
