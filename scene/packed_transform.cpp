/*
 * Turns 30-byte transforms into twelve floats, from one payload or as a blend of two, and inverts
 * the result. DecodeTransform and BlendTransforms both walk three 7-byte axis records, with the
 * direction in the first 4 bytes and the length in the last 3, and then read the translation from
 * byte 21 on. Both work in double until they store. No size is checked here, so callers must pass
 * payloads that hold all 30 bytes.
 */
#include "scene/packed_transform.h"

#include <cmath>
#include <cstring>

// Bytes 00 80 3F give 0x3F800000, which is 1.0.
float UnpackFloat24(const uint8_t* bytes) {
  uint32_t bits = (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16) << 8;
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The two low bytes come first and their high bytes after them. No code gives an angle of exactly
// 0, as the middle lies between 32767 and 32768.
void UnpackAxisDirection(const uint8_t* bytes, double direction[3]) {
  int elevationCode = bytes[0] + 256 * bytes[2];
  int azimuthCode = bytes[1] + 256 * bytes[3];
  double elevation = (elevationCode / 65535.0 * 2.0 - 1.0) * 1.5707965;
  double azimuth = (azimuthCode / 65535.0 * 2.0 - 1.0) * 3.141593;
  direction[0] = std::cos(azimuth) * std::cos(elevation);
  direction[1] = std::sin(azimuth) * std::cos(elevation);
  direction[2] = std::sin(elevation);
}

void DecodeTransform(const uint8_t* payload, float m[12]) {
  for (int k = 0; k < 3; ++k) {
    const uint8_t* axis = payload + 7 * k;
    double d[3];
    UnpackAxisDirection(axis, d);
    double length = UnpackFloat24(axis + 4);
    m[k] = float(length * d[0]);
    m[k + 3] = float(length * d[1]);
    m[k + 6] = float(length * d[2]);
  }
  for (int i = 0; i < 3; ++i) m[9 + i] = UnpackFloat24(payload + 21 + 3 * i);
}

void BlendTransforms(const uint8_t* a, const uint8_t* b, float fraction, float m[12]) {
  double f = fraction;
  for (int k = 0; k < 3; ++k) {
    double da[3], db[3];
    UnpackAxisDirection(a + 7 * k, da);
    UnpackAxisDirection(b + 7 * k, db);
    double la = UnpackFloat24(a + 7 * k + 4);
    double lb = UnpackFloat24(b + 7 * k + 4);
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = da[i] + f * (db[i] - da[i]);
    double s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double axis[3];
    // s is the squared length of the mixed direction, and dividing by its root leaves a vector of
    // just the blended length. Perpendicular directions at 0.5 give s = 0.5; opposite ones give 0,
    // which cannot be divided by.
    if (s > 0.001) {
      double length = (la + f * (lb - la)) / std::sqrt(s);
      for (int i = 0; i < 3; ++i) axis[i] = d[i] * length;
    } else {
      for (int i = 0; i < 3; ++i) axis[i] = db[i] * lb;
      // f outlives this loop, so the translation below follows b as well, while axes already
      // stored keep their blend.
      f = 1.0;
    }
    m[k] = float(axis[0]);
    m[k + 3] = float(axis[1]);
    m[k + 6] = float(axis[2]);
  }
  for (int i = 0; i < 3; ++i) {
    double ta = UnpackFloat24(a + 21 + 3 * i);
    double tb = UnpackFloat24(b + 21 + 3 * i);
    m[9 + i] = float(ta + f * (tb - ta));
  }
}

// m and inv must not overlap, because inv[9] is stored before rows 1 and 2 read m[9].
void InvertTransform(const float m[12], float inv[12]) {
  // Row r, column c of the 3 x 3 part is m[3c + r].
  auto at = [m](int r, int c) { return m[3 * c + r]; };
  float c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
  float c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
  float c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
  float det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
  float s = 1.0f / det;
  float r[3][3] = {
      {c00 * s, (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) * s,
       (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * s},
      {c01 * s, (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) * s,
       (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) * s},
      {c02 * s, (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) * s,
       (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) * s},
  };
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) inv[3 * col + row] = r[row][col];
  for (int row = 0; row < 3; ++row)
    inv[9 + row] = -(r[row][0] * m[9] + r[row][1] * m[10] + r[row][2] * m[11]);
}

void SetIdentityTransform(float m[12]) {
  for (int i = 0; i < 12; ++i) m[i] = 0;
  m[0] = m[4] = m[8] = 1;
}
