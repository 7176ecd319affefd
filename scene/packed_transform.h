// PackedTransform: the 30-byte 3 x 4 transform of camera and object keys, and the 12-float
// form every transform takes in memory.
//
// Layout of the 12 floats m: axis k of the 3 x 3 part at m[k], m[k+3], m[k+6]; the translation
// at m[9..11]. So m is the column-major GL matrix (m0, m1, m2, 0, m3, ..., m9, m10, m11, 1).
// An axis is packed as an elevation and an azimuth code and a 24-bit float length; the angles
// are decoded in double precision because single precision drifts visibly over the length of
// a scene's far geometry.
#pragma once

#include <cstdint>

constexpr int kPackedTransformSize = 30;

// The float whose bit pattern is the three little-endian bytes shifted up by 8 (low 8 bits 0).
float UnpackFloat24(const uint8_t* bytes);

// Unit direction of the axis record at bytes (7 bytes), in double precision.
void UnpackAxisDirection(const uint8_t* bytes, double direction[3]);

void DecodeTransform(const uint8_t* payload, float m[12]);

// Interpolates axis by axis between the directions (not the vectors) and lengths of a and b.
// Directions that nearly cancel have no meaningful mean, so from that axis on the blend takes
// b's values.
void BlendTransforms(const uint8_t* a, const uint8_t* b, float fraction, float m[12]);

// The inverse in the same layout: inverse 3 x 3 by cofactors over the determinant (a zero
// determinant gives non-finite values, as the caller's transform is then meaningless anyway),
// translation = -(inverse 3 x 3) * translation.
void InvertTransform(const float m[12], float inverse[12]);

void SetIdentityTransform(float m[12]);
