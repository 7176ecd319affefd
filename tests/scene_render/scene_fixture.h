// Scenes for the renderer tests: written with the v3dc writer into a scratch folder, and a CPU
// model of what the fixed-function pipeline makes of them (projection, per-vertex lighting).
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/v3dc/v3d_document.h"

using Vec3 = std::array<float, 3>;

// A cube of side 2 around its origin: 6 faces of 4 vertices with face normals; each face's
// (u, v) runs 0 ... 1 over it, triangles (0, 1, 2), (0, 2, 3) per face.
V3dMesh Cube(float side = 2.0f);

// A rotation of angle radians about y, as the writer's rows.
V3dTransform RotationY(float angle, Vec3 translation);

V3dCameraKey CameraAt(Vec3 position, float fieldOfView);

// Two still lights above and in front, at (4, 4, 8) and (-4, 4, 8): with more than one light a
// scene's additive passes run too.
void AddSideLights(V3dDocument& doc);

// An uncompressed 32-bit TGA of w x h, colour(x, y) per texel (bottom row first).
template <typename F>
std::vector<uint8_t> Tga(int w, int h, F colour) {
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h),
                                uint8_t(h >> 8), 32, 8};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::array<uint8_t, 4> c = colour(x, y);
      bytes.insert(bytes.end(), {c[2], c[1], c[0], c[3]});
    }
  return bytes;
}

// With plain float vertices.
std::vector<uint8_t> WriteScene(const V3dDocument& doc);

// The fixed-function model: matrices column-major as GL keeps them.
struct Mat4 {
  std::array<float, 16> m{};
  static Mat4 Identity();
  static Mat4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar);
  static Mat4 Translation(Vec3 t);
  static Mat4 FromTransform(const V3dTransform& t);
  Mat4 operator*(const Mat4& o) const;
  std::array<float, 4> Apply(std::array<float, 4> v) const;
};

struct LightModel {
  Vec3 position;  // world
  Vec3 colour;
};

struct MaterialModel {
  Vec3 specular{0, 0, 0};  // colour * level
  float shininess = 0;
};

// Primary (clamped diffuse + ambient + emission 0) and secondary (specular) colour of a vertex
// at world position p with world normal n, seen from eye (world), as GL lighting with a local
// viewer and a separate specular colour computes it.
struct LitColour {
  Vec3 primary, secondary;
};
LitColour LightVertex(Vec3 p, Vec3 n, Vec3 eye, Vec3 ambient, const std::vector<LightModel>& lights,
                      const MaterialModel& material);

// Window pixel (x, y from the bottom) of world point p.
std::array<float, 2> Project(const Mat4& projectionView, Vec3 p, int width, int height);
