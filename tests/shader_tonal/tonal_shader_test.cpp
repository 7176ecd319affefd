// The Tonal shader against a model of its arithmetic: the tone a vertex gets from its lights,
// 0.5 + 0.5 x (sum of squared cosines) / light count, read from the ramp as the weights of the
// three hatching levels, paper white where the ramp's alpha is 0, times the diffuse colour.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gl/gl.h"
#include "scene/scene_object.h"
#include "shader/shader.h"
#include "tests/shader_tonal/stylised_scene.h"
#include "texture/texture.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFar = 10000;

class TonalShaderTest : public StylisedScene {
 protected:
  // The ramp as uploaded, sampled linearly with its edge clamp at s.
  std::array<float, 4> Ramp(float s) {
    Texture* ramp = textures_.CreateTonalFade(16, true);
    uint8_t texels[16 * 4];
    glBindTexture(GL_TEXTURE_2D, ramp->glName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures_.Release(ramp);
    float u = s * 16 - 0.5f;
    int i0 = int(std::floor(u));
    float f = u - float(i0);
    auto texel = [&](int i, int c) { return texels[std::clamp(i, 0, 15) * 4 + c] / 255.0f; };
    std::array<float, 4> out;
    for (int c = 0; c < 4; ++c) out[c] = texel(i0, c) * (1 - f) + texel(i0 + 1, c) * f;
    return out;
  }

  // What the combiners make of a tone.
  std::array<float, 3> Expected(float tone, std::array<float, 3> diffuse) {
    std::array<float, 4> w = Ramp(tone);
    float hatch = std::min(1.0f, hatching_[0] * w[0] + hatching_[1] * w[1] + hatching_[2] * w[2]);
    float paper = hatch * w[3] + (1 - w[3]);
    return {diffuse[0] * paper, diffuse[1] * paper, diffuse[2] * paper};
  }

  V3dMaterial Tonal() {
    V3dMaterial material;
    material.name = "wood@tonal";
    material.diffuse = diffuse_;
    return material;
  }

  const std::array<float, 3> hatching_ = {230 / 255.0f, 140 / 255.0f, 50 / 255.0f};
  const std::array<float, 3> diffuse_ = {0.9f, 0.7f, 0.5f};
};

struct ToneCase {
  const char* what;
  std::vector<Vec3> lights;
  float planeTurn;  // radians about y
  float tone;
};

TEST_F(TonalShaderTest, ToneFromTheLightsChoosesTheHatching) {
  const float c60 = std::cos(kPi / 3), s60 = std::sin(kPi / 3);
  const ToneCase cases[] = {
      {"one light facing squarely: the ramp's top, plain diffuse", {{0, 0, kFar}}, 0, 1.0f},
      {"one light at 90 degrees", {{kFar, 0, 0}}, 0, 0.5f},
      {"a light behind raises the tone as much", {{0, 0, -kFar}}, 0, 1.0f},
      {"one light at 60 degrees", {{kFar * s60, 0, kFar * c60}}, 0, 0.625f},
      {"two lights: the squares are averaged", {{0, 0, kFar}, {kFar, 0, 0}}, 0, 0.75f},
      {"the light is brought into the turned plane's space", {{0, 0, kFar}}, kPi / 3, 0.625f},
      {"without lights the middle of the hatching", {}, 0, 0.5f},
  };
  WriteHatching({230, 140, 50});
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log = Show(Planes(Tonal(), {{1, RotationY(c.planeTurn, {0, 0, 0})}}, c.lights, CameraAt({0, 0, 3}, 1.2f)));
    EXPECT_NE(log.find("Shader to object: plane0/wood@tonal: gef3 tonal.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
    const SceneObject& object = scene_->objects[0];
    ASSERT_EQ(object.shader->kind, kShaderTonal);
    EXPECT_EQ(object.lightCount, int32_t(c.lights.size()));
    std::array<float, 3> expected = Expected(c.tone, diffuse_), centre = PixelAt(kSize / 2, kSize / 2);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(centre[ch], expected[ch], 4 / 255.0f) << "channel " << ch;
    scene_.reset();
  }
  // The cases above must tell the levels apart, or they would not show a wrong weighting.
  EXPECT_GT(std::abs(Expected(0.5f, diffuse_)[0] - Expected(0.625f, diffuse_)[0]), 0.05f);
  EXPECT_GT(std::abs(Expected(0.625f, diffuse_)[0] - Expected(0.75f, diffuse_)[0]), 0.05f);
}

TEST_F(TonalShaderTest, OneQueueEntryWithTheHatchingAndTheRamp) {
  WriteHatching({230, 140, 50});
  Show(Planes(Tonal(), {{1, {}}}, {{0, 0, kFar}}, CameraAt({0, 0, 3}, 1.2f)));
  const SceneObject& object = scene_->objects[0];
  Texture* hatching = textures_.LoadTonalMap("ll0.png");
  Texture* ramp = textures_.CreateTonalFade(16, true);
  EXPECT_EQ(object.passCount, 1);
  EXPECT_EQ(object.passKeys[0], MakeSortKey(0x10000000, 0, hatching, ramp, nullptr, nullptr, kShaderTonal));
  EXPECT_FALSE(object.needsTangents);
  EXPECT_EQ(object.shader->FloatsPerVertex(), 8);
}

TEST_F(TonalShaderTest, SecondObjectOfTheMaterialUsesItsOwnTransformAndVertices) {
  // Same material, same pass: the second plane is drawn through the repeat set-up. Turned by
  // 60 degrees, it must get its own light position (tone 0.625) where the first, facing the
  // light, is plain diffuse; and it must draw from its own, smaller vertices.
  WriteHatching({230, 140, 50});
  std::string log = Show(Planes(Tonal(), {{1, RotationY(0, {-1.2f, 0, 0})}, {0.75f, RotationY(kPi / 3, {1.2f, 0, 0})}},
                                {{0, 0, kFar}}, CameraAt({0, 0, 4}, 1.4f)));
  ASSERT_EQ(scene_->objects[1].master, nullptr) << "an instance would not show the repeat";
  Mat4 pv = Mat4::Perspective(1.4 * 180 / kPi, 1, 1, 20000) * Mat4::Translation({0, 0, -4});
  auto at = [&](Vec3 p) {
    std::array<float, 2> w = Project(pv, p, kSize, kSize);
    return PixelAt(int(w[0]), int(w[1]));
  };
  std::array<float, 3> first = at({-1.2f, 0, 0}), second = at({1.2f, 0, 0}), between = at({0.2f, 0, 0});
  std::array<float, 3> facing = Expected(1.0f, diffuse_), turned = Expected(0.625f, diffuse_);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_NEAR(first[ch], facing[ch], 4 / 255.0f) << ch;
    EXPECT_NEAR(second[ch], turned[ch], 4 / 255.0f) << ch;
    EXPECT_NEAR(between[ch], 0, 1 / 255.0f) << ch;
  }
}

}  // namespace

namespace {

TEST_F(TonalShaderTest, VertexOnTheObjectsOriginKeepsItsToneWithoutFourLights) {
  // A missing light sits at the object's origin: at a vertex there its direction has length 0,
  // and a normalised zero vector would poison the tone of every triangle around the vertex.
  WriteHatching({230, 140, 50});
  V3dDocument doc = Planes(Tonal(), {{1, {}}}, {{kFar, 0, 0}}, CameraAt({0, 0, 3}, 1.2f));
  V3dMesh fan;
  fan.channelCount = 1;
  fan.positions = {0, 0, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  fan.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  fan.texCoords = {0.5f, 0.5f, 0, 0, 1, 0, 1, 1, 0, 1};
  fan.faces = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
  doc.meshes[0] = fan;
  Show(doc);
  std::array<float, 3> expected = Expected(0.5f, diffuse_);
  for (int y : {kSize / 2 - 3, kSize / 2 + 2})
    for (int x : {kSize / 2 - 3, kSize / 2 + 2}) {
      std::array<float, 3> pixel = PixelAt(x, y);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(pixel[ch], expected[ch], 4 / 255.0f) << x << "," << y << " " << ch;
    }
}

}  // namespace

namespace {

TEST_F(TonalShaderTest, HatchingPatternFollowsTheSurfaceCoordinates) {
  // The middle tone weighs mostly the second level; give it a white left and a black right
  // half, so the plane's left and right quarters show the two.
  WriteHatching({0, 0, 0});
  WriteImage("ll1.png", "-size 4x8 xc:white -size 4x8 xc:black +append");
  Show(Planes(Tonal(), {{1, {}}}, {{kFar, 0, 0}}, CameraAt({0, 0, 3}, 1.2f)));
  std::array<float, 4> w = Ramp(0.5f);
  Mat4 pv = Mat4::Perspective(1.2 * 180 / kPi, 1, 1, 20000) * Mat4::Translation({0, 0, -3});
  for (float x : {-0.5f, 0.5f}) {
    std::array<float, 2> at = Project(pv, {x, 0, 0}, kSize, kSize);
    std::array<float, 3> pixel = PixelAt(int(at[0]), int(at[1]));
    float level = x < 0 ? 1.0f : 0.0f;
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(pixel[ch], diffuse_[ch] * (level * w[1] * w[3] + 1 - w[3]), 4 / 255.0f) << x << " " << ch;
  }
}

}  // namespace
