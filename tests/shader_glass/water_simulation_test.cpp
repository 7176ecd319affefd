// The ripple simulation against hand-worked values: the wave step on single impulses (damping,
// negative heights, the linear wrap of the neighbours), the rain against an independent model
// of the generator, the normal map of known slopes, and the step rate in scene time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shader/water_simulation.h"
#include "texture/pseudo_random.h"

namespace {

class WaterField : public testing::Test {
 protected:
  void SetUp() override { CreateWaterBuffers(water_); }
  void TearDown() override { FreeWaterBuffers(water_); }
  int32_t& At(int32_t* field, int32_t row, int32_t column) { return field[row * kWaterSide + column]; }
  std::array<int, 3> Texel(int32_t row, int32_t column) {
    const uint8_t* p = water_.normals + (row * kWaterSide + column) * 3;
    return {p[0], p[1], p[2]};
  }
  WaterSimulation water_;
};

TEST_F(WaterField, StartsStillAndFlat) {
  for (int32_t i = 0; i < 2 * kWaterCells; ++i) ASSERT_EQ(water_.heights[i], 0) << i;
  for (int32_t row = 0; row < kWaterSide; ++row)
    for (int32_t column = 0; column < kWaterSide; ++column)
      ASSERT_EQ(Texel(row, column), (std::array<int, 3>{127, 127, 255})) << row << ", " << column;
  EXPECT_EQ(water_.current, 0);
}

TEST_F(WaterField, WaveStepSpreadsAnImpulseAndDampsIt) {
  At(water_.CurrentField(), 10, 10) = 64;
  WaveStepWater(water_);
  int32_t* first = water_.CurrentField();
  EXPECT_EQ(water_.current, kWaterCells);
  // Each neighbour: (64 >> 1) - 0 = 32, damped to 24; the centre's neighbours were all 0.
  EXPECT_EQ(At(first, 10, 10), 0);
  for (auto [r, c] : {std::pair{9, 10}, {11, 10}, {10, 9}, {10, 11}}) EXPECT_EQ(At(first, r, c), 24) << r << c;
  EXPECT_EQ(At(first, 11, 11), 0);
  WaveStepWater(water_);
  int32_t* second = water_.CurrentField();
  EXPECT_EQ(water_.current, 0);
  // Centre: (4 x 24 >> 1) - 64 = -16, damped with an arithmetic shift: -16 - (-4) = -12.
  EXPECT_EQ(At(second, 10, 10), -12);
  EXPECT_EQ(At(second, 11, 11), 18);  // (48 >> 1) - 0, damped
  EXPECT_EQ(At(second, 10, 12), 9);   // (24 >> 1) - 0, damped
  EXPECT_EQ(At(second, 10, 11), 0);
  long sum = 0;
  for (int32_t i = 0; i < kWaterCells; ++i) sum += second[i];
  EXPECT_EQ(sum, -12 + 4 * 18 + 4 * 9);
}

TEST_F(WaterField, NeighboursWrapByLinearIndex) {
  water_.CurrentField()[0] = 64;
  WaveStepWater(water_);
  int32_t* field = water_.CurrentField();
  // k - 1 and k - 128 of cell 0 are the last cell and row 127's first; k + 1 and k + 128 the
  // usual ones. Row 0's column 127 is not a neighbour of column 0.
  for (int32_t k : {1, kWaterSide, kWaterCells - 1, kWaterCells - kWaterSide}) EXPECT_EQ(field[k], 24) << k;
  EXPECT_EQ(field[kWaterSide - 1], 0);
  // And cell 128's left neighbour is cell 127, the end of the row before.
  std::memset(water_.heights, 0, sizeof(int32_t) * 2 * kWaterCells);
  water_.CurrentField()[kWaterSide - 1] = 64;
  WaveStepWater(water_);
  EXPECT_EQ(water_.CurrentField()[kWaterSide], 24);
}

TEST_F(WaterField, RainAddsFortyFourDropsWhereTheGeneratorSays) {
  PseudoRandom random;
  random.Seed(12345);
  RainOnWater(water_, random);
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return int32_t((state >> 16) & 0x7FFF);
  };
  const int32_t drop[5][5] = {{0, 1, 1, 1, 0}, {1, 5, 6, 5, 1}, {1, 6, 13, 6, 1}, {1, 5, 6, 5, 1}, {0, 1, 1, 1, 0}};
  std::vector<int32_t> expected(kWaterCells, 0);
  for (int i = 0; i < 44; ++i) {
    int32_t x = next() % 121, y = next() % 121;
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c) expected[(y + 1 + r) * kWaterSide + x + 1 + c] += drop[r][c];
  }
  for (int32_t k = 0; k < kWaterCells; ++k) ASSERT_EQ(water_.CurrentField()[k], expected[k]) << k;
  for (int32_t k = 0; k < kWaterCells; ++k) ASSERT_EQ(water_.OtherField()[k], 0) << k;
  // The generator has moved on by exactly the 88 draws.
  EXPECT_EQ(random.Next(), next());
}

TEST_F(WaterField, NormalMapOfKnownSlopes) {
  struct Case {
    int32_t perColumn, perRow;
    std::array<int, 3> texel;
  } cases[] = {
      // dx = -10: f = 127 / sqrt(100 + 4096) = 1.9606; (trunc(-19.6) + 127, 127, 127 + trunc(125.5))
      {10, 0, {108, 127, 252}},
      // dy = 20: f = 127 / sqrt(400 + 4096) = 1.8941; (127, trunc(37.9) + 127, 127 + trunc(121.2))
      {0, -20, {127, 164, 248}},
      {0, 0, {127, 127, 254}},
  };
  for (const Case& c : cases) {
    FreeWaterBuffers(water_);
    CreateWaterBuffers(water_);
    for (int32_t row = 0; row < kWaterSide; ++row)
      for (int32_t column = 0; column < kWaterSide; ++column)
        At(water_.CurrentField(), row, column) = c.perColumn * column + c.perRow * row;
    BuildWaterNormals(water_);
    for (int32_t row = 0; row < kWaterSide - 1; ++row)
      for (int32_t column : {0, 63, 126, 127}) ASSERT_EQ(Texel(row, column), c.texel) << row << ", " << column;
    // Row 127 has no row above it and keeps the flat normal of creation.
    for (int32_t column : {0, 127}) EXPECT_EQ(Texel(127, column), (std::array<int, 3>{127, 127, 255}));
  }
}

TEST_F(WaterField, StepsAtMostEveryFiftiethOfASecondOfSceneTimeAndAtOnceWhenTimeRunsBack) {
  struct Case {
    float t;
    bool steps;
  } cases[] = {
      {0.0f, true},      // the first step after creation
      {0.03f, false},    // not 0.05 s yet: the ripples stay
      {0.0f, false},     // the same time again, as a second water object of the frame sees it
      {0.05f, true},
      {0.05f, false},
      {0.02f, true},     // backwards: a looping camera
      {0.0699f, false},
      {0.0701f, true},
  };
  PseudoRandom random;
  for (const Case& c : cases) {
    std::vector<uint8_t> before(water_.normals, water_.normals + kWaterCells * 3);
    int32_t current = water_.current;
    EXPECT_EQ(AdvanceWater(water_, c.t, random), c.steps) << c.t;
    bool changed = std::memcmp(before.data(), water_.normals, before.size()) != 0;
    EXPECT_EQ(changed, c.steps) << c.t;
    EXPECT_EQ(water_.current != current, c.steps) << c.t;
  }
}

}  // namespace
