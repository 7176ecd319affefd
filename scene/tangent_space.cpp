/*
 * Builds a tangent and binormal for each vertex in place, in three passes over the object's
 * working vertices. The first normalises normals and clears both sums, the second adds each face
 * corner's directions to its vertex, and the third turns the sums into unit vectors. The order
 * matters because the last pass needs unit normals and complete sums.
 */
#include "scene/tangent_space.h"

#include <cmath>

#include "platform/os/profiler.h"
#include "scene/scene_object.h"

namespace {

// Float offsets into a 22-float record; kUv is channel 0 and the three channels fill 8 to 13.
constexpr int kNormal = 4, kUv = 8, kTangent = 14, kBinormal = 18;

// Has no zero check: a zero vector becomes NaN through 0/0, which callers detect with Finite.
void Normalise(float* v) {
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  v[0] /= length, v[1] /= length, v[2] /= length;
}

bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Any unit vector across the normal n (unit length).
void Across(const float* n, float* t) {
  // Starts from the x axis unless the normal lies close to it, since removing the normal's part
  // from a parallel axis would leave nothing. For n = (1, 0, 0) it picks y and returns (0, 1, 0).
  float a[3] = {std::fabs(n[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(n[0]) < 0.9f ? 0.0f : 1.0f, 0};
  float d = a[0] * n[0] + a[1] * n[1] + a[2] * n[2];
  for (int k = 0; k < 3; ++k) t[k] = a[k] - d * n[k];
  Normalise(t);
}

}  // namespace

void ComputeTangentSpaces(SceneObject& object) {
  Profiler::Begin("37Computing tangent spaces");
  float* vertices = object.vertices;
  for (int32_t i = 0; i < object.vertexCount; ++i) {
    float* v = vertices + size_t(i) * kWorkingVertexFloats;
    float* n = v + kNormal;
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) n[0] = 1;
    else Normalise(n);
    for (int k = 0; k < 3; ++k) v[kTangent + k] = v[kBinormal + k] = 0;
  }
  for (int32_t f = 0; f < object.faceCount; ++f) {
    const int32_t* face = object.faces + 3 * f;
    for (int c = 0; c < 3; ++c) {
      float* p0 = vertices + size_t(face[c]) * kWorkingVertexFloats;
      const float* p1 = vertices + size_t(face[(c + 1) % 3]) * kWorkingVertexFloats;
      const float* p2 = vertices + size_t(face[(c + 2) % 3]) * kWorkingVertexFloats;
      double e1[3], e2[3];
      for (int k = 0; k < 3; ++k) e1[k] = p1[k] - p0[k], e2[k] = p2[k] - p0[k];
      double du1 = double(p1[kUv]) - p0[kUv], dv1 = double(p1[kUv + 1]) - p0[kUv + 1];
      double du2 = double(p2[kUv]) - p0[kUv], dv2 = double(p2[kUv + 1]) - p0[kUv + 1];
      double det = dv2 * du1 - du2 * dv1;
      double beta = 1, delta = 1;
      // With du1 = 1, dv1 = 0, du2 = 0, dv2 = 1, det is 1 and the weights make t = e1 and b = e2.
      if (det != 0) beta = -dv1 / det, delta = du1 / det;
      double alpha, gamma;
      if (std::fabs(dv1) < std::fabs(du1)) {
        alpha = (1 - beta * du2) / du1;
        gamma = -(delta * du2) / du1;
      } else {
        alpha = -(beta * dv2) / dv1;
        gamma = (1 - delta * dv2) / dv1;
      }
      float t[3], b[3];
      for (int k = 0; k < 3; ++k) {
        t[k] = float(alpha * e1[k] + beta * e2[k]);
        b[k] = float(gamma * e1[k] + delta * e2[k]);
      }
      Normalise(t);
      Normalise(b);
      // A corner whose first edge carries no texture change divides 0 by 0; it tells nothing
      // about the directions and must not spoil the vertex's other corners.
      if (!Finite(t) || !Finite(b)) continue;
      // Unit vectors are summed, so a corner counts the same whatever its triangle's size.
      for (int k = 0; k < 3; ++k) p0[kTangent + k] += t[k], p0[kBinormal + k] += b[k];
    }
  }
  for (int32_t i = 0; i < object.vertexCount; ++i) {
    float* v = vertices + size_t(i) * kWorkingVertexFloats;
    float* t = v + kTangent;
    float* b = v + kBinormal;
    const float* n = v + kNormal;
    Normalise(t);
    Normalise(b);
    // No usable corner at all (or no face): any frame across the normal beats NaN in a
    // vertex buffer.
    if (!Finite(t)) Across(n, t);
    // A zero binormal makes the dot product below 0, so x keeps its sign.
    if (!Finite(b)) b[0] = b[1] = b[2] = 0;
    float x[3] = {t[1] * n[2] - t[2] * n[1], t[2] * n[0] - t[0] * n[2], t[0] * n[1] - t[1] * n[0]};
    Normalise(x);
    // The summed binormal only chooses the side, which preserves mirrored texture mapping; the
    // stored one is perpendicular to normal and tangent.
    if (x[0] * b[0] + x[1] * b[1] + x[2] * b[2] < 0) x[0] = -x[0], x[1] = -x[1], x[2] = -x[2];
    b[0] = x[0], b[1] = x[1], b[2] = x[2];
  }
  Profiler::End("37Computing tangent spaces");
}
