// A small deterministic generator for the seeded random tests, so that a failing case is
// found again by its seed: a linear congruential step whose high bits are used.
#pragma once

#include <cstdint>

struct SeededRandom {
  uint32_t state;

  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  float Unit() { return float(Next() & 0xFFFF) / 65535.0f; }  // [0, 1]
  float Between(float a, float b) { return a + (b - a) * Unit(); }
};
