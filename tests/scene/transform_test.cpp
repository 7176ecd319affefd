/*
 * Checks the 30-byte packed transform, which holds three axes of 7 bytes and a translation of
 * three 3-byte floats. Axis and Float24 write records by hand, so decoding and blending are tested
 * apart from the packer, and the last test then compares PackTransform with DecodeTransform.
 * Decoded matrices hold the x, y and z axes in elements 0 to 8 and the translation in 9 to 11.
 */
#include "scene/packed_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene/track_fixture.h"

namespace {

// An axis record from its two angle codes and its length (24-bit float bytes).
void Axis(uint8_t* p, uint16_t elevation, uint16_t azimuth, float length) {
  // The low bytes of both codes come before the high bytes. Elevation 0x8000 with azimuth 0xBFFF
  // is stored as 00 FF 80 BF.
  p[0] = uint8_t(elevation), p[1] = uint8_t(azimuth), p[2] = uint8_t(elevation >> 8),
  p[3] = uint8_t(azimuth >> 8);
  uint32_t bits;
  std::memcpy(&bits, &length, 4);
  p[4] = uint8_t(bits >> 8), p[5] = uint8_t(bits >> 16), p[6] = uint8_t(bits >> 24);
}

void Float24(uint8_t* p, float value) {
  uint32_t bits;
  // Dropping the lowest 8 bits of the float leaves 15 stored mantissa bits, a relative error below
  // 2^-15, about 3e-5.
  std::memcpy(&bits, &value, 4);
  p[0] = uint8_t(bits >> 8), p[1] = uint8_t(bits >> 16), p[2] = uint8_t(bits >> 24);
}

constexpr uint16_t kZero = 32768;     // angle code nearest 0
// Codes 0 to 65535 span -pi to pi, so +pi/2 lies at 0.75 * 65535 = 49151.25.
constexpr uint16_t kQuarter = 49151;  // azimuth code nearest +pi/2

}  // namespace

TEST(PackedTransform, DecodesInterleavedAngleCodesAndShortFloats) {
  uint8_t p[30] = {};
  Axis(p, kZero, kZero, 2.0f);           // +x, length 2
  Axis(p + 7, kZero, kQuarter, 3.0f);    // +y, length 3
  Axis(p + 14, 65535, kZero, 0.5f);      // +z (elevation pi/2), length 0.5
  Float24(p + 21, 1.0f);
  Float24(p + 24, -2.5f);
  Float24(p + 27, 1000.0f);
  float m[12];
  DecodeTransform(p, m);
  const float expected[12] = {2, 0, 0, 0, 3, 0, 0, 0, 0.5f, 1, -2.5f, 1000};
  // Code 32768 is half a step off zero, about 4.8e-5 radians in azimuth, which at length 2 is an
  // error of nearly 1e-4.
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m[i], expected[i], 2e-4) << i;
}

TEST(PackedTransform, BlendsDirectionsAndLengthsSeparately) {
  uint8_t a[30] = {}, b[30] = {};
  Axis(a, kZero, kZero, 1.0f);
  Axis(b, kZero, kQuarter, 3.0f);
  for (int k = 1; k < 3; ++k) Axis(a + 7 * k, 65535, kZero, 1), Axis(b + 7 * k, 65535, kZero, 1);
  Float24(a + 21, 0), Float24(b + 21, 4);
  float m[12];
  BlendTransforms(a, b, 0.5f, m);
  // Half way from +x to +y is the diagonal, with the mean length 2.
  EXPECT_NEAR(m[0], 2 / std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(m[3], 2 / std::sqrt(2.0f), 1e-3);
  EXPECT_NEAR(m[6], 0, 1e-3);
  EXPECT_NEAR(m[9], 2, 1e-6);
}

TEST(PackedTransform, OppositeAxesTakeTheTargetForTheRestOfTheBlend) {
  uint8_t a[30] = {}, b[30] = {};
  Axis(a, kZero, kZero, 1.0f);    // +x
  Axis(b, kZero, 0, 2.0f);        // azimuth -pi: -x
  Axis(a + 7, kZero, kQuarter, 1.0f);
  Axis(b + 7, 65535, kZero, 5.0f);  // a different, not opposite, direction and length
  Axis(a + 14, 65535, kZero, 1.0f);
  Axis(b + 14, 65535, kZero, 1.0f);
  // A plain blend would give 4 here. One opposite pair makes the whole transform take the target,
  // so 8 is expected, and the y axis must jump as well.
  Float24(a + 21, 0), Float24(b + 21, 8);
  float m[12], target[12];
  BlendTransforms(a, b, 0.5f, m);
  DecodeTransform(b, target);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m[i], target[i], 1e-5) << i;
}

TEST(PackedTransform, InverseUndoesTheTransform) {
  const float m[12] = {2, 0.5f, 0, -1, 3, 0.25f, 0, 0.1f, 0.5f, 10, -20, 30};
  float inv[12];
  InvertTransform(m, inv);
  const float p[3] = {1.5f, -2, 7};
  float w[3], back[3];
  for (int r = 0; r < 3; ++r) w[r] = m[r] * p[0] + m[3 + r] * p[1] + m[6 + r] * p[2] + m[9 + r];
  for (int r = 0; r < 3; ++r)
    back[r] = inv[r] * w[0] + inv[3 + r] * w[1] + inv[6 + r] * w[2] + inv[9 + r];
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(back[r], p[r], 1e-4) << r;
}

TEST(PackedTransform, PackerMatchesTheDecoder) {
  V3dTransform t;
  t.rows = {{{0.6f, 0.8f, 0}, {-0.8f * 2, 0.6f * 2, 0}, {0, 0, -1.5f}}};
  t.translation = {12.25f, -0.001f, 4000};
  uint8_t p[30];
  PackTransform(t, p);
  float m[12];
  DecodeTransform(p, m);
  // Row k, column i of the document's matrix is component k of axis i, so m[1] must be rows[1][0]
  // = -1.6.
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[k + 3 * i], t.rows[k][i], 2e-4) << k << " " << i;
  // The tolerance scales with the value because the cut mantissa gives a relative error: 0.4 at
  // 4000, 1e-7 at -0.001.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[9 + i], t.translation[i], std::fabs(t.translation[i]) * 1e-4);
}
