// Fixed-function shaders drawn through Mesa and checked against what GL lighting and blending
// make of the material: the translucent texels of an opacity-mapped material blend over the
// background in the second pass while the opaque ones are drawn as they are.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gl/gl.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "shader/scene_shaders.h"
#include "shader/shader.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene/memory_file.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

constexpr int kSize = 32;

V3dMesh Plane(float h = 1) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  mesh.positions = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  return mesh;
}

class FixedFunctionPicture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    textures_.s3tc = false;
    renderer_.textureManager = &textures_;
    Printed([&] { renderer_.Create(kVideoMemory, 1 << 20); });
    InstallShaders(renderer_);
  }
  void TearDown() override {
    scene_.reset();
    textures_.FreeAll();
  }

  // A plane facing the camera at (0, 0, 4) under a light straight ahead, far away, so every
  // texel is lit fully: the lit colour is the texel.
  // Planes after the first are smaller, side by side, so none is an instance of another.
  V3dDocument PlaneScene(const V3dMaterial& material, int objects, float spacing = 3) {
    V3dDocument doc;
    doc.endTicks = 48000;
    doc.background = {0, 0, 1};
    for (int i = 0; i < objects; ++i) doc.meshes.push_back(Plane(1.0f - 0.5f * float(i > 0)));
    doc.materials.push_back(material);
    V3dTrack<V3dCameraKey> camera;
    camera.keys.push_back(CameraAt({0, 0, 2}, 1.2f));
    doc.cameras.push_back(camera);
    V3dTrack<V3dLightKey> light;
    light.keys.resize(1);
    light.keys[0].position = {0, 0, 10000};
    doc.lights.push_back(light);
    for (int i = 0; i < objects; ++i) {
      V3dTrack<V3dObjectKey> object;
      object.name = "plane" + std::to_string(i);
      object.keys.resize(1);
      object.keys[0].kind = kKeyTopology;
      object.keys[0].mesh = i;
      object.keys[0].materialIndex = 0;
      object.keys[0].transform.translation = {spacing * float(i), 0, 0};
      doc.objects.push_back(object);
    }
    return doc;
  }

  std::string Show(const V3dDocument& doc) {
    bytes_ = WriteScene(doc);
    scene_ = std::make_unique<Scene>(&renderer_);
    MemoryFile file(bytes_);
    return Printed([&] {
      EXPECT_TRUE(scene_->Load(&file));
      renderer_.SetAspect(1);
      renderer_.BeginFrame();
      renderer_.Draw(*scene_, 0);
      renderer_.EndFrame();
    });
  }

  std::array<float, 3> PixelAt(int x, int y) {
    std::vector<uint8_t> px = gl_.ReadPixels();
    const uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

  TestGlContext gl_{kSize, kSize};
  FileSystem files_;
  TextureManager textures_;
  SceneRenderer renderer_;
  ScratchDir dir_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Scene> scene_;
};

TEST_F(FixedFunctionPicture, OpacityMapDrawsOpaqueTexelsThenBlendsTheTranslucentOnes) {
  const std::array<uint8_t, 4> colour = {200, 100, 50, 255};
  dir_.Write("colour.tga", Tga(8, 8, [&](int, int) { return colour; }));
  dir_.Write("alpha.tga", Tga(8, 8, [](int x, int) {
    uint8_t v = x < 4 ? 255 : 80;
    return std::array<uint8_t, 4>{v, v, v, 255};
  }));
  V3dMaterial material;
  material.name = "see-through";
  material.present[0] = material.present[6] = true;
  material.maps[0].path = dir_.File("colour.tga");
  material.maps[6].path = dir_.File("alpha.tga");
  std::string log = Show(PlaneScene(material, 1));
  EXPECT_NE(log.find("gl1 opacity mapped.\n"), std::string::npos) << log;
  // The plane spans about 2 / (2 tan 0.6) of the view's width around the centre.
  std::array<float, 3> opaque = PixelAt(10, 16), translucent = PixelAt(21, 16), outside = PixelAt(1, 1);
  float a = 80 / 255.0f;
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(opaque[c], colour[c] / 255.0f, 3 / 255.0f) << c;
    float background = c == 2 ? 1.0f : 0.0f;
    EXPECT_NEAR(translucent[c], a * colour[c] / 255.0f + (1 - a) * background, 4 / 255.0f) << c;
    EXPECT_NEAR(outside[c], background, 1 / 255.0f) << c;
  }
}

TEST_F(FixedFunctionPicture, UntexturedMultiBaseIsTheDiffuseColourFullyLit) {
  V3dMaterial material;
  material.name = "pane@unknownword";
  material.diffuse = {0.25f, 0.5f, 0.75f};
  std::string log = Show(PlaneScene(material, 2));
  EXPECT_NE(log.find("gf3 std. multi.\n"), std::string::npos) << log;
  EXPECT_EQ(scene_->objects[1].shader->kind, kShaderMultiBase);
  // Untextured MultiBase: the diffuse colour times the (full) lit colour.
  std::array<float, 3> centre = PixelAt(16, 16);
  EXPECT_NEAR(centre[0], 0.25f, 3 / 255.0f);
  EXPECT_NEAR(centre[1], 0.5f, 3 / 255.0f);
  EXPECT_NEAR(centre[2], 0.75f, 3 / 255.0f);
}

TEST_F(FixedFunctionPicture, RepeatedMultiBaseMaterialDrawsEachObjectFromItsOwnVertices) {
  // Base x detail, the second object drawn with the repeat set-up: it must point the arrays at
  // its own vertices (a plane half the size of the first, moved right by 0.5). Were the first
  // object's vertices still in use, it would cover its quarter of the view to the right too.
  dir_.Write("base.tga", Tga(8, 8, [](int, int) { return std::array<uint8_t, 4>{255, 128, 64, 255}; }));
  dir_.Write("detail.tga", Tga(8, 8, [](int, int) { return std::array<uint8_t, 4>{128, 255, 255, 255}; }));
  V3dMaterial material;
  material.name = "layered";
  material.present[0] = material.present[1] = true;
  material.maps[0].path = dir_.File("base.tga");
  material.maps[1].path = dir_.File("detail.tga");
  std::string log = Show(PlaneScene(material, 2, 0.5f));
  EXPECT_NE(log.find("gf3 std. multi.\n"), std::string::npos) << log;
  ASSERT_EQ(scene_->objects[1].master, nullptr);
  const float expected[3] = {255 / 255.0f * 128 / 255.0f, 128 / 255.0f, 64 / 255.0f};
  // The first plane covers x of -1 ... 1, the second -0 ... 1 (in front where they overlap only
  // by drawing order, at equal depth the first wins: GL_LESS).
  std::array<float, 3> inFirst = PixelAt(8, 16), farRight = PixelAt(30, 16);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(inFirst[c], expected[c], 3 / 255.0f) << c;
  // Beyond both planes: background.
  EXPECT_NEAR(farRight[2], 1.0f, 1 / 255.0f);
}

TEST_F(FixedFunctionPicture, EnvironmentMapIsAddedToTheLitBase) {
  dir_.Write("base.tga", Tga(8, 8, [](int, int) { return std::array<uint8_t, 4>{100, 50, 20, 255}; }));
  dir_.Write("env.tga", Tga(8, 8, [](int, int) { return std::array<uint8_t, 4>{40, 80, 120, 255}; }));
  V3dMaterial material;
  material.name = "shiny";
  material.present[0] = material.present[2] = true;
  material.maps[0].path = dir_.File("base.tga");
  material.maps[2].path = dir_.File("env.tga");
  std::string log = Show(PlaneScene(material, 1));
  EXPECT_NE(log.find("arb envmapped.\n"), std::string::npos) << log;
  // This shader applies no material, so lighting uses what is current: in this fresh context
  // GL's default diffuse of 0.8.
  std::array<float, 3> centre = PixelAt(16, 16);
  const float expected[3] = {(0.8f * 100 + 40) / 255.0f, (0.8f * 50 + 80) / 255.0f, (0.8f * 20 + 120) / 255.0f};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected[c], 3 / 255.0f) << c;
}

TEST_F(FixedFunctionPicture, MultiBaseCombinesItsSlotsAsTheCombinerTableSays) {
  // Uniform maps, so every texel of a map is the same; the light straight ahead and far away
  // gives N.L = N.H = 1 everywhere (and shininess 0), so the lit colours are constants too.
  using C3 = std::array<float, 3>;
  const C3 base = {200 / 255.0f, 150 / 255.0f, 100 / 255.0f}, detail = {128 / 255.0f, 1, 192 / 255.0f},
           light = {1, 128 / 255.0f, 64 / 255.0f}, env = {40 / 255.0f, 60 / 255.0f, 80 / 255.0f},
           diffuse = {0.3f, 0.6f, 0.9f};
  const float specularityAlpha = 128 / 255.0f, lightColour = 0.6f, specularLevel = 0.5f, selfIllumination = 0.25f;
  auto solid = [](const C3& c) {
    return [c](int, int) { return std::array<uint8_t, 4>{uint8_t(c[0] * 255 + 0.5f), uint8_t(c[1] * 255 + 0.5f), uint8_t(c[2] * 255 + 0.5f), 255}; };
  };
  dir_.Write("base.tga", Tga(8, 8, solid(base)));
  dir_.Write("detail.tga", Tga(8, 8, solid(detail)));
  dir_.Write("light.tga", Tga(8, 8, solid(light)));
  dir_.Write("env.tga", Tga(8, 8, solid(env)));
  dir_.Write("specularity.tga", Tga(8, 8, solid({specularityAlpha, specularityAlpha, specularityAlpha})));
  const char* files[7] = {"base.tga", "detail.tga", "env.tga", nullptr, "light.tga", "specularity.tga", nullptr};
  for (uint32_t mask : {0u, 1u | 2u, 1u | 16u, 16u, 1u | 2u | 32u, 1u | 2u | 4u}) {
    bool has[7];
    for (int i = 0; i < 7; ++i) has[i] = (mask >> i) & 1;
    V3dMaterial material;
    material.name = "multi" + std::to_string(mask);
    material.diffuse = diffuse;
    material.specular = {1, 1, 1};
    material.specularLevel = specularLevel;
    material.selfIllumination = selfIllumination;
    for (int i = 0; i < 7; ++i) {
      material.present[i] = has[i];
      if (has[i]) material.maps[i].path = dir_.File(files[i]);
    }
    V3dDocument doc = PlaneScene(material, 1);
    doc.lights[0].keys[0].colour = {lightColour, lightColour, lightColour};
    std::string log = Show(doc);
    ASSERT_NE(log.find("gf3 std. multi.\n"), std::string::npos) << mask << log;
    // With a light map lighting is off: primary white, secondary the emission.
    float primary = has[4] ? 1.0f : std::min(1.0f, selfIllumination + lightColour);
    float secondary = has[4] ? selfIllumination : lightColour * specularLevel;
    std::array<float, 3> got = PixelAt(16, 16);
    for (int c = 0; c < 3; ++c) {
      float a = has[0] ? base[c] : diffuse[c];
      float b = has[1] ? detail[c] : 1;
      float lightMap = has[4] ? light[c] : 1;
      float specularMask = has[5] ? specularityAlpha : 1;
      float spare0 = std::min(1.0f, a * b * lightMap * primary + specularMask * (has[2] ? env[c] : 0));
      float e = has[4] ? (has[0] ? base[c] : diffuse[c]) : specularMask;
      float expected = std::min(1.0f, spare0 + e * secondary);
      EXPECT_NEAR(got[c], expected, 4 / 255.0f) << "maps " << mask << " channel " << c;
    }
    scene_.reset();
  }
}

}  // namespace
