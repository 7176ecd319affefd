/*
 * Steps a wrapped height field of ripples and turns it into a byte normal map. AdvanceWater
 * decides by time whether to step, then runs rain, waves and normals in that order, so new drops
 * spread in the same step and the normals show the field just written. The functions share the
 * buffers in WaterSimulation, which must exist before a step: the stepping code does not check for
 * them.
 */
#include "shader/water_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "texture/pseudo_random.h"

namespace {

constexpr int32_t kDrops = 44;
constexpr int32_t kDrop[5][5] = {
    {0, 1, 1, 1, 0}, {1, 5, 6, 5, 1}, {1, 6, 13, 6, 1}, {1, 5, 6, 5, 1}, {0, 1, 1, 1, 0},
};

}  // namespace

void CreateWaterBuffers(WaterSimulation& water) {
  FreeWaterBuffers(water);
  water.heights = new int32_t[2 * kWaterCells]();
  water.normals = new uint8_t[kWaterCells * 3];
  for (int32_t i = 0; i < kWaterCells; ++i) {
    water.normals[i * 3] = 127;
    water.normals[i * 3 + 1] = 127;
    water.normals[i * 3 + 2] = 255;
  }
  water.current = 0;
}

void FreeWaterBuffers(WaterSimulation& water) {
  delete[] water.heights;
  delete[] water.normals;
  // Null pointers make a second free harmless and tell the copy and restore functions that there
  // are no buffers.
  water.heights = nullptr;
  water.normals = nullptr;
}

void RainOnWater(WaterSimulation& water, PseudoRandom& random) {
  int32_t* field = water.CurrentField();
  for (int32_t drop = 0; drop < kDrops; ++drop) {
    // For a non-negative draw the remainder is at most 120, so a stamp ends at 120 + 1 + 4 = 125,
    // inside the side of 128 without wrapping.
    const int32_t x = random.Next() % 121;
    const int32_t y = random.Next() % 121;
    for (int32_t row = 0; row < 5; ++row)
      for (int32_t column = 0; column < 5; ++column)
        field[(y + 1 + row) * kWaterSide + x + 1 + column] += kDrop[row][column];
  }
}

void WaveStepWater(WaterSimulation& water) {
  const int32_t* cur = water.CurrentField();
  int32_t* other = water.OtherField();
  // Works as a wrap because kWaterCells is a power of two: index -1 becomes 16383.
  constexpr int32_t mask = kWaterCells - 1;
  for (int32_t k = 0; k < kWaterCells; ++k) {
    const int32_t sum = cur[(k - kWaterSide) & mask] + cur[(k - 1) & mask] + cur[(k + 1) & mask] +
                        cur[(k + kWaterSide) & mask];
    // Writing in place is fine, as neighbours come from cur and other[k] is read only here. With
    // sum 10 and other[k] 1, v is 4 and the stored height 3.
    const int32_t v = (sum >> 1) - other[k];
    other[k] = v - (v >> 2);
  }
  water.current = kWaterCells - water.current;
}

void BuildWaterNormals(WaterSimulation& water) {
  const int32_t* h = water.CurrentField();
  for (int32_t row = 0; row < kWaterSide - 1; ++row) {
    uint8_t* out = water.normals + row * kWaterSide * 3;
    for (int32_t column = 0; column < kWaterSide - 1; ++column) {
      const int32_t k = row * kWaterSide + column;
      const float dx = float(h[k] - h[k + 1]);
      const float dy = float(h[k] - h[k + kWaterSide]);
      // Scales the vector (dx, dy, 64) to length 127; 4096 is 64 squared and keeps the root above
      // zero. For dx 64 and dy 0, f is about 1.403 and the bytes are (216, 127, 216).
      const float f = 127.0f / std::sqrt(dx * dx + dy * dy + 4096.0f);
      out[column * 3] = uint8_t(int32_t(f * dx) + 127);
      out[column * 3 + 1] = uint8_t(int32_t(f * dy) + 127);
      out[column * 3 + 2] = uint8_t(127 + int32_t(64.0f * f));
    }
    std::memcpy(out + (kWaterSide - 1) * 3, out + (kWaterSide - 2) * 3, 3);
  }
}

WaterSimulationCopy CopyWaterSimulation(const WaterSimulation& water) {
  WaterSimulationCopy copy;
  if (!water.heights || !water.normals) return copy;
  copy.heights.assign(water.heights, water.heights + 2 * kWaterCells);
  copy.normals.assign(water.normals, water.normals + 3 * kWaterCells);
  copy.current = water.current;
  copy.lastStep = water.lastStep;
  return copy;
}

bool RestoreWaterSimulation(WaterSimulation& water, const WaterSimulationCopy& copy) {
  if (!water.heights || !water.normals || copy.heights.empty()) return false;
  bool same = water.current == copy.current && water.lastStep == copy.lastStep &&
              std::equal(copy.heights.begin(), copy.heights.end(), water.heights) &&
              std::equal(copy.normals.begin(), copy.normals.end(), water.normals);
  if (same) return false;
  std::copy(copy.heights.begin(), copy.heights.end(), water.heights);
  std::copy(copy.normals.begin(), copy.normals.end(), water.normals);
  water.current = copy.current;
  water.lastStep = copy.lastStep;
  return true;
}

bool AdvanceWater(WaterSimulation& water, float t, PseudoRandom& random) {
  // After a step at 2.00, time 2.03 does nothing, while 2.06 or 1.50 steps.
  if (!(t - water.lastStep >= kWaterStepInterval || t < water.lastStep)) return false;
  // Taking t itself means a long gap gives one step, with no catching up.
  water.lastStep = t;
  RainOnWater(water, random);
  WaveStepWater(water);
  BuildWaterNormals(water);
  return true;
}
