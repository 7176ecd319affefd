/*
 * Builds small V3D scenes in memory and computes on the CPU what fixed-function GL should draw
 * from them, so a test can compare rendered pixels with expected ones. One half fills document
 * parts (mesh, poses, camera and light keys) and serialises them to bytes. The other half repeats
 * the GL arithmetic: matrices carry points from world to clip space, lighting yields two colours
 * per vertex, and the projection gives window pixels. The functions share no state, but both
 * halves must keep the same rotation and corner conventions.
 */
#include "tests/scene_render/scene_fixture.h"

#include <algorithm>

// A corner is h times the normal plus or minus h along u and v: for side 2, the first face's
// corner (1, 0) becomes (1, -1, 1).
V3dMesh Cube(float side) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  float h = side / 2;
  // Per face: normal, then the u and v directions, so u x v = normal (counter-clockwise).
  const Vec3 faces[6][3] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                            {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  for (const auto& f : faces) {
    // Taken before the face's corners are pushed, so it is the index of the face's first vertex.
    int32_t base = mesh.VertexCount();
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
      for (int k = 0; k < 3; ++k)
        mesh.positions.push_back(h * f[0][k] + (2 * c[0] - 1) * h * f[1][k] + (2 * c[1] - 1) * h * f[2][k]);
      mesh.normals.insert(mesh.normals.end(), f[0].begin(), f[0].end());
      mesh.texCoords.insert(mesh.texCoords.end(), {c[0], c[1]});
    }
    mesh.faces.insert(mesh.faces.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return mesh;
}

// Read as rows times a column vector, a positive angle turns +z towards +x.
V3dTransform RotationY(float a, Vec3 translation) {
  V3dTransform t;
  float c = std::cos(a), s = std::sin(a);
  t.rows = {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  t.translation = translation;
  return t;
}

V3dCameraKey CameraAt(Vec3 position, float fieldOfView) {
  V3dCameraKey key;
  key.pose.translation = position;
  key.fieldOfView = fieldOfView;
  return key;
}

void AddSideLights(V3dDocument& doc) {
  for (float x : {4.0f, -4.0f}) {
    V3dTrack<V3dLightKey> light;
    light.keys.resize(1);
    light.keys[0].position = {x, 4, 8};
    doc.lights.push_back(light);
  }
}

std::vector<uint8_t> WriteScene(const V3dDocument& doc) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Plain floats: the packed encoding quantises normals to 6 bits of angle, which moves grazing
  // lighting by more than the pictures' tolerance.
  V3dWriteOptions options;
  options.vertexEncoding = 0;
  // A failed write returns an empty vector, and the error text is dropped.
  if (!WriteV3d(doc, options, bytes, error)) bytes.clear();
  return bytes;
}

Mat4 Mat4::Identity() {
  Mat4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

// Looks down -z: z = -n lands on depth -1 and z = -f on +1 after the divide by w, which is -z. n
// and f must differ.
Mat4 Mat4::Perspective(double fovy, double aspect, double n, double f) {
  Mat4 r;
  double cot = 1.0 / std::tan(fovy * M_PI / 360.0);
  r.m[0] = float(cot / aspect);
  r.m[5] = float(cot);
  r.m[10] = float(-(f + n) / (f - n));
  r.m[11] = -1;
  r.m[14] = float(-2 * f * n / (f - n));
  return r;
}

Mat4 Mat4::Translation(Vec3 t) {
  Mat4 r = Identity();
  r.m[12] = t[0], r.m[13] = t[1], r.m[14] = t[2];
  return r;
}

// Transposes into column-major order, so rows[0][2] goes to m[8].
Mat4 Mat4::FromTransform(const V3dTransform& t) {
  Mat4 r = Identity();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.m[col * 4 + row] = t.rows[row][col];
  r.m[12] = t.translation[0], r.m[13] = t.translation[1], r.m[14] = t.translation[2];
  return r;
}

// The right-hand matrix acts first on a vector.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

// Use w = 1 for points and w = 0 for directions, which then ignore the translation.
std::array<float, 4> Mat4::Apply(std::array<float, 4> v) const {
  std::array<float, 4> r{};
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) r[row] += m[k * 4 + row] * v[k];
  return r;
}

namespace {

Vec3 Sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Normalised(Vec3 a) {
  float l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

}  // namespace

LitColour LightVertex(Vec3 p, Vec3 n, Vec3 eye, Vec3 ambient, const std::vector<LightModel>& lights,
                const MaterialModel& material) {
  LitColour c{ambient, {0, 0, 0}};
  n = Normalised(n);
  Vec3 v = Normalised(Sub(eye, p));
  for (const LightModel& light : lights) {
    Vec3 l = Normalised(Sub(light.position, p));
    float nl = Dot(n, l);
    // A light behind the surface adds no highlight either.
    if (nl <= 0) continue;
    Vec3 h = Normalised({l[0] + v[0], l[1] + v[1], l[2] + v[2]});
    float nh = std::max(Dot(n, h), 0.0f);
    float highlight = material.shininess > 0 ? std::pow(nh, material.shininess) : 1.0f;
    for (int k = 0; k < 3; ++k) {
      c.primary[k] += nl * light.colour[k];
      c.secondary[k] += highlight * light.colour[k] * material.specular[k];
    }
  }
  // Clamped once after all lights are summed: ambient 0.15 plus 0.9 head-on gives 1.05, kept as 1.
  // The diffuse colour is not in primary yet; the caller multiplies it in.
  for (int k = 0; k < 3; ++k) {
    c.primary[k] = std::clamp(c.primary[k], 0.0f, 1.0f);
    c.secondary[k] = std::clamp(c.secondary[k], 0.0f, 1.0f);
  }
  return c;
}

// Valid for points in front of the camera. An x of 0.5 after the divide lands on pixel 96 of 128.
std::array<float, 2> Project(const Mat4& pv, Vec3 p, int width, int height) {
  std::array<float, 4> clip = pv.Apply({p[0], p[1], p[2], 1});
  return {(clip[0] / clip[3] + 1) * 0.5f * float(width), (clip[1] / clip[3] + 1) * 0.5f * float(height)};
}
