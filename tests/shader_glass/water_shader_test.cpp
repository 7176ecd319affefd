// The water shader through Mesa: chosen by its word, three passes in group 0xA, the shared
// normal map uploaded as the simulation steps (once per 0.05 s of scene time, however many
// water objects), and the passes' arithmetic against a CPU model: the background tinted, the
// Fresnel term 2 (1 - N.V)^2 in destination alpha, the environment along the reflected eye
// vector mixed over the tinted background by it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_capabilities.h"
#include "scene/material.h"
#include "shader/glass_shaders.h"
#include "shader/water_simulation.h"
#include "tests/shader_glass/surface_scene.h"
#include "texture/pseudo_random.h"

namespace {

using C3 = std::array<float, 3>;

// Faces in GL order +X, -X, +Y, -Y, +Z, -Z, by the suffixes the cube loader looks for.
const char* const kFaceSuffixes[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
const C3 kFaceColours[6] = {{1, 0.2f, 0.2f}, {0.2f, 1, 0.2f}, {0.2f, 0.2f, 1}, {1, 1, 0.2f}, {0.2f, 1, 1}, {1, 0.2f, 1}};

std::vector<uint8_t> WaterTexture(const SharedWater& water) {
  std::vector<uint8_t> texels(kWaterCells * 3);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, water.texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

class WaterPicture : public SurfaceScene {
 protected:
  V3dMaterial Water() {
    for (int i = 0; i < 6; ++i)
      dir_.Write(std::string("sky_") + kFaceSuffixes[i] + ".tga",
                 Tga(8, 8, [i](int, int) { return Bytes(kFaceColours[i]); }));
    V3dMaterial material;
    material.name = "lake@water";
    material.present[kMapEnv] = true;
    material.maps[kMapEnv].path = dir_.File("sky_LF.tga");
    material.maps[kMapEnv].cube = true;
    return material;
  }
};

TEST_F(WaterPicture, ChosenByItsWordWithThreePassesAfterTheOpaqueOnesAndAFlatMapAtFirst) {
  std::string log = Show(Planes({Water()}, {{0}}, {0, 0, 0}));
  EXPECT_NE(log.find("gef3 ppfcemdot3 water.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
  SceneObject& object = scene_->objects[0];
  ASSERT_EQ(object.shader->kind, kShaderWater);
  EXPECT_EQ(object.shader->FloatsPerVertex(), 8);
  // The frame stepped the water and uploaded the map; a new shader starts a still one.
  std::vector<uint8_t> texels = WaterTexture(shaders_->water);
  const WaterSimulation& water = shaders_->water.simulation;
  EXPECT_EQ(std::memcmp(texels.data(), water.normals, texels.size()), 0);
  object.needsTangents = true;
  object.shader->MakePassKeys(object, 0, *scene_);
  EXPECT_FALSE(object.needsTangents);
  ASSERT_EQ(object.passCount, 3);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(object.passKeys[p] >> 28, 0xAu);
    EXPECT_EQ((object.passKeys[p] >> 20) & 0xFF, uint32_t(p));
    EXPECT_EQ(object.passKeys[p] & 0xF, uint32_t(kShaderWater));
  }
  // Pass 0 uses no texture: its key holds no texture id.
  EXPECT_EQ((object.passKeys[0] >> 4) & 0xFFFF, 0u);
  scene_.reset();
  WaterShader fresh(&renderer_, *shaders_);
  texels = WaterTexture(shaders_->water);
  for (int32_t i = 0; i < kWaterCells; ++i)
    ASSERT_EQ((std::array<int, 3>{texels[i * 3], texels[i * 3 + 1], texels[i * 3 + 2]}),
              (std::array<int, 3>{127, 127, 255}))
        << i;
}

// In this suite because making a water shader creates the water texture in the current context.
TEST_F(WaterPicture, GlassWaterAndCrystalChosenByTheWordAfterTheLastMarker) {
  struct Case {
    const char* name;
    uint32_t mapMask;
    int32_t units;
    const char* line;
    int32_t kind;
  } cases[] = {
      {"box@glass2", 0, 4, "gef3 glass.\n", kShaderGlass},
      {"box|glass", MapBit(kMapBase), 4, "gef3 glass.\n", kShaderGlass},
      {"@glass", MapBit(kMapBase), 4, "gl1 single texture.\n", kShaderGL1Texture},
      {"a@glass@water", 0, 4, "gef3 ppfcemdot3 water.\n", kShaderWater},
      {"a@water|glass", 0, 4, "gef3 glass.\n", kShaderGlass},
      {"lake|waterfall", 0, 4, "gef3 ppfcemdot3 water.\n", kShaderWater},
      {"gem@crystal", MapBit(kMapEnv), 4, "gef3 kewl crystal.\n", kShaderCrystal},
      {"gem@crystal", 0, 2, "no matching shader. wire.\n", kShaderWire},
  };
  for (const Case& c : cases) {
    GlCapabilities capabilities = renderer_.capabilities;
    capabilities.textureUnits = c.units;
    Material material;
    std::snprintf(material.name, sizeof material.name, "%s", c.name);
    material.mapMask = c.mapMask;
    for (int i = 0; i < kMapCount; ++i) material.mapPresent[i] = (c.mapMask >> i) & 1;
    SceneObject object(&renderer_);
    object.name = "obj";
    object.material = &material;
    std::string log = Printed([&] { ChooseShader(object, capabilities, *shaders_); });
    std::string head = std::string("Shader to object: obj/") + c.name + ": " + c.line;
    EXPECT_EQ(log.substr(0, head.size()), head) << log;
    EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
    ASSERT_NE(object.shader, nullptr);
    EXPECT_EQ(object.shader->kind, c.kind) << c.name;
    delete object.shader;
    object.shader = nullptr;
  }
}

TEST_F(WaterPicture, TwoWaterObjectsShareOneStepPerFiftiethOfASecond) {
  Show(Planes({Water()}, {{0, 0, 0.5f}, {0, -0.5f, 0.5f}}, {0, 0, 0}));
  ASSERT_EQ(scene_->objects[1].shader->kind, kShaderWater);
  struct Case {
    float t;
    int steps;
  } cases[] = {{1.0f, 1}, {1.03f, 0}, {1.06f, 1}, {1.06f, 0}, {0.5f, 1}};
  for (const Case& c : cases) {
    // Each step draws 88 numbers from the texture manager's generator: count them against an
    // independent copy.
    textures_.random.Seed(99);
    uint32_t state = 99;
    auto next = [&state] {
      state = state * 214013u + 2531011u;
      return int32_t((state >> 16) & 0x7FFF);
    };
    Draw(c.t);
    for (int i = 0; i < 88 * c.steps; ++i) next();
    EXPECT_EQ(textures_.random.Next(), next()) << c.t;
    std::vector<uint8_t> texels = WaterTexture(shaders_->water);
    EXPECT_EQ(std::memcmp(texels.data(), shaders_->water.simulation.normals, texels.size()), 0) << c.t;
  }
}

TEST_F(WaterPicture, TintFresnelAndReflectionAsThePassesCompute) {
  const C3 background = {0.8f, 0.6f, 1.0f}, tint = {0.4f, 0.5f, 0.4f};
  V3dDocument doc = Planes({Water()}, {{0}}, background);
  // Every vertex at the centre of texel (5, 7): the whole plane reads that one texel.
  const float u = 5.5f / kWaterSide, v = 7.5f / kWaterSide;
  doc.meshes[0].texCoords = {u, v, u, v, u, v, u, v};
  Show(doc, 0);
  // A tilted normal written over the whole map, then a frame too soon for the next step.
  const uint8_t normal[3] = {230, 128, 204};
  WaterSimulation& water = shaders_->water.simulation;
  for (int32_t i = 0; i < kWaterCells; ++i) std::memcpy(water.normals + i * 3, normal, 3);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, shaders_->water.texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWaterSide, kWaterSide, GL_RGB, GL_UNSIGNED_BYTE, water.normals);
  glBindTexture(GL_TEXTURE_2D, 0);
  Draw(0.01f);
  C3 n;
  for (int k = 0; k < 3; ++k) n[k] = 2 * normal[k] / 255.0f - 1;
  const float halfExtent = 2 * std::tan(0.6f);  // of the plane z = 0 seen from z = 2
  for (auto [px, py] : {std::pair{16, 16}, {8, 22}, {24, 9}}) {
    const float x = ((float(px) + 0.5f) / 16 - 1) * halfExtent, y = ((float(py) + 0.5f) / 16 - 1) * halfExtent;
    const C3 e = {-x, -y, 2};  // camera - world position
    const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    float nv = 0, ne = 0, nn = 0;
    for (int k = 0; k < 3; ++k) nv += n[k] * e[k] / length, ne += n[k] * e[k], nn += n[k] * n[k];
    const float oneMinus = std::min(1.0f, 1 - nv);
    const float fresnel = std::clamp(4 * 0.5f * oneMinus * oneMinus, 0.0f, 1.0f);
    C3 r;
    for (int k = 0; k < 3; ++k) r[k] = 2 * n[k] * ne / nn - e[k];
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (std::fabs(r[k]) > std::fabs(r[axis])) axis = k;
    const C3& seen = kFaceColours[axis * 2 + (r[axis] < 0)];
    std::array<float, 4> got = PixelAt(px, py);
    for (int k = 0; k < 3; ++k) {
      float expected = fresnel * seen[k] + (1 - fresnel) * background[k] * tint[k];
      EXPECT_NEAR(got[k], expected, 5 / 255.0f) << px << ", " << py << " channel " << k;
    }
    EXPECT_NEAR(got[3], fresnel, 4 / 255.0f) << px << ", " << py;
  }
  std::array<float, 4> outside = PixelAt(1, 1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(outside[k], background[k], 1 / 255.0f);
}

TEST_F(WaterPicture, GlassDrawnAfterTheWaterFindsTheUnitsAsFixedFunctionLeavesThem) {
  // The water's last pass sets GL_REPLACE on unit 3; the glass after it (group 0xE) would show
  // its reflection replaced by the environment instead of scaled by the glass level.
  const C3 background = {0.2f, 0.1f, 0.3f}, diffuse = {0.6f, 0.4f, 0.2f}, env = {0.5f, 0.7f, 0.3f};
  for (const char* suffix : kFaceSuffixes)
    dir_.Write(std::string("grey_") + suffix + ".tga", Tga(8, 8, [&](int, int) { return Bytes(env); }));
  V3dMaterial pane;
  pane.name = "pane@glass";
  pane.diffuse = diffuse;
  pane.opacity = 0.5f;
  pane.glassLevel = 0.5f;
  pane.present[kMapEnv] = true;
  pane.maps[kMapEnv].path = dir_.File("grey_LF.tga");
  pane.maps[kMapEnv].cube = true;
  V3dDocument doc = Planes({Water(), pane}, {{0, 0, 0.4f}, {1, 0, 0.4f}}, background);
  doc.objects[0].keys[0].transform = RotationY(0, {-0.6f, 0, 0});
  doc.objects[1].keys[0].transform = RotationY(0, {0.6f, 0, 0});
  std::string log = Show(doc);
  ASSERT_EQ(scene_->objects[0].shader->kind, kShaderWater) << log;
  ASSERT_EQ(scene_->objects[1].shader->kind, kShaderGlass) << log;
  std::array<float, 4> got = PixelAt(23, 16);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(got[k], 0.5f * diffuse[k] + 0.5f * background[k] + 0.5f * env[k], 4 / 255.0f) << k;
}

}  // namespace
