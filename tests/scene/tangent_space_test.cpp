#include "scene/tangent_space.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/scene_object.h"

namespace {

// A unit square of two faces with texture coordinates equal to x and y, the given normal,
// and optionally a fifth vertex no face uses.
void Square(SceneObject& object, float normalZ, int vertices = 4) {
  object.vertexStore.Allocate(size_t(vertices) + 4, kWorkingVertexFloats);
  object.faceStore.Allocate(2 + 4, 3);
  object.vertices = object.vertexStore.Data();
  object.faces = reinterpret_cast<int32_t*>(object.faceStore.Data());
  object.vertexCount = vertices;
  object.faceCount = 2;
  const float xy[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}};
  for (int i = 0; i < vertices; ++i) {
    float* v = object.vertices + size_t(i) * kWorkingVertexFloats;
    v[0] = xy[i][0], v[1] = xy[i][1], v[2] = 0, v[3] = 1;
    v[4] = 0, v[5] = 0, v[6] = normalZ * 3;  // not unit length: normalised on the way
    v[8] = xy[i][0], v[9] = xy[i][1];
  }
  const int32_t faces[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) object.faces[i] = faces[i];
}

}  // namespace

TEST(TangentSpace, SquareGetsTheTextureAxes) {
  for (float normalZ : {1.0f, -1.0f}) {
    SceneObject object;
    Square(object, normalZ);
    ComputeTangentSpaces(object);
    for (int i = 0; i < 4; ++i) {
      const float* v = object.vertices + size_t(i) * kWorkingVertexFloats;
      EXPECT_NEAR(v[6], normalZ, 1e-6) << i;
      EXPECT_NEAR(v[14], 1, 1e-5) << i;
      EXPECT_NEAR(v[15], 0, 1e-5) << i;
      // The binormal is turned to agree with the summed one, whatever side the normal faces.
      EXPECT_NEAR(v[18], 0, 1e-5) << i;
      EXPECT_NEAR(v[19], 1, 1e-5) << i;
      EXPECT_NEAR(v[20], 0, 1e-5) << i;
    }
  }
}

// Texture coordinates along a line (det = 0), constant ones, and a vertex no face uses: every
// vertex still ends with a finite unit tangent and binormal across its normal.
TEST(TangentSpace, DegenerateTexturesGiveFiniteFrames) {
  struct Case {
    const char* what;
    float u[5], v[5];
  } cases[] = {{"collinear", {0, 1, 2, 3, 0}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
               {"constant", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}}};
  for (const Case& c : cases) {
    SceneObject object;
    Square(object, 1, 5);
    for (int i = 0; i < 5; ++i) {
      object.vertices[size_t(i) * kWorkingVertexFloats + 8] = c.u[i];
      object.vertices[size_t(i) * kWorkingVertexFloats + 9] = c.v[i];
    }
    ComputeTangentSpaces(object);
    for (int i = 0; i < 5; ++i) {
      const float* v = object.vertices + size_t(i) * kWorkingVertexFloats;
      for (int k : {14, 15, 16, 18, 19, 20}) ASSERT_TRUE(std::isfinite(v[k])) << c.what << i << " " << k;
      EXPECT_NEAR(v[14] * v[14] + v[15] * v[15] + v[16] * v[16], 1, 1e-5) << c.what << i;
      EXPECT_NEAR(v[18] * v[4] + v[19] * v[5] + v[20] * v[6], 0, 1e-5) << c.what << i;
    }
  }
}
