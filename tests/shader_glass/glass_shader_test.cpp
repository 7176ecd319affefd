// The glass shader through Mesa: the body blended over what lies behind by its alpha, then the
// grey reflection (times the environment and the specularity mask) added on top; drawn after the
// opaque surfaces, with the back faces of a two-sided material in passes of their own.
#include <algorithm>

#include "shader/glass_shaders.h"
#include "tests/shader_glass/surface_scene.h"

namespace {

using C3 = std::array<float, 3>;

class GlassPicture : public SurfaceScene {
 protected:
  std::string Solid(const std::string& name, C3 c) {
    dir_.Write(name, Tga(8, 8, [c](int, int) { return Bytes(c); }));
    return dir_.File(name);
  }
};

TEST_F(GlassPicture, BodyBlendedByItsAlphaThenTheReflectionAdded) {
  const C3 background = {0.1f, 0.2f, 0.6f};
  const C3 base = {0.2f, 0.6f, 0.4f}, env = {0.4f, 0.8f, 0.2f};
  const float opacityMap = 0.4f, specularityMask = 0.5f;
  std::string basePath = Solid("base.tga", base), envPath = Solid("env.tga", env);
  std::string opacityPath = Solid("opacity.tga", {opacityMap, opacityMap, opacityMap});
  std::string specularityPath = Solid("specularity.tga", {specularityMask, specularityMask, specularityMask});
  struct Case {
    const char* what;
    std::array<bool, 7> maps;
    C3 diffuse;
    float opacity, glassLevel;
  } cases[] = {
      {"diffuse colour and opacity without a base map", {}, {0.8f, 0.4f, 0.2f}, 0.5f, 0.1f},
      {"base map with the material's opacity", {true}, {0.9f, 0.9f, 0.9f}, 0.25f, 0.2f},
      {"base map with an environment", {true, false, true}, {1, 1, 1}, 0.75f, 0.5f},
      // The opacity map's alpha replaces the material's opacity; the specularity map, which
      // cannot go into the base alpha then, masks the reflection from unit 1.
      {"opacity and specularity maps", {true, false, true, false, false, true, true}, {1, 1, 1}, 0.1f, 0.5f},
  };
  for (const Case& c : cases) {
    V3dMaterial material;
    material.name = "pane@glass";
    material.diffuse = c.diffuse;
    material.opacity = c.opacity;
    material.glassLevel = c.glassLevel;
    const std::string paths[7] = {basePath, "", envPath, "", "", specularityPath, opacityPath};
    for (int i = 0; i < 7; ++i) {
      material.present[i] = c.maps[i];
      if (c.maps[i]) material.maps[i].path = paths[i];
    }
    std::string log = Show(Planes({material}, {{0}}, background));
    ASSERT_NE(log.find("gef3 glass.\n"), std::string::npos) << log;
    ASSERT_EQ(scene_->objects[0].shader->kind, kShaderGlass);
    EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
    float alpha = c.maps[kMapOpacity] ? opacityMap : c.opacity;
    std::array<float, 4> got = PixelAt(16, 16), outside = PixelAt(1, 1);
    for (int k = 0; k < 3; ++k) {
      float body = c.maps[kMapBase] ? base[k] : c.diffuse[k];
      float reflection = c.glassLevel * (c.maps[kMapEnv] ? env[k] : 1) *
                         (c.maps[kMapSpecularity] && c.maps[kMapOpacity] ? specularityMask : 1);
      float expected = std::min(1.0f, alpha * body + (1 - alpha) * background[k] + reflection);
      EXPECT_NEAR(got[k], expected, 4 / 255.0f) << c.what << ", channel " << k;
      EXPECT_NEAR(outside[k], background[k], 1 / 255.0f) << c.what;
    }
    scene_.reset();
  }
}

TEST_F(GlassPicture, DrawnOverTheOpaqueSurfacesBehindItWhateverTheObjectOrder) {
  // The glass comes first in the scene and writes no depth; were it drawn first, the opaque
  // plane behind it would cover it. The opaque plane is MultiBase with a white light map: its
  // colour is its diffuse colour, unlit.
  const C3 background = {0, 0, 0}, opaque = {0.8f, 0.2f, 0.4f}, glass = {0.2f, 0.4f, 1.0f};
  V3dMaterial pane;
  pane.name = "pane|glass";
  pane.diffuse = glass;
  pane.opacity = 0.5f;
  pane.glassLevel = 0.05f;
  V3dMaterial wall;
  wall.name = "wall";
  wall.diffuse = opaque;
  wall.present[kMapLight] = true;
  wall.maps[kMapLight].path = Solid("white.tga", {1, 1, 1});
  std::string log = Show(Planes({pane, wall}, {{0, 0.5f, 0.5f}, {1, 0, 1}}, background));
  ASSERT_NE(log.find("gf3 std. multi.\n"), std::string::npos) << log;
  EXPECT_EQ(scene_->objects[0].passKeys[0] >> 28, 0xEu);
  EXPECT_EQ(scene_->objects[1].passKeys[0] >> 28, 0x1u);
  std::array<float, 4> through = PixelAt(16, 16), beside = PixelAt(26, 16);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(through[k], 0.5f * glass[k] + 0.5f * opaque[k] + 0.05f, 4 / 255.0f) << k;
    EXPECT_NEAR(beside[k], opaque[k], 3 / 255.0f) << k;
  }
}

TEST_F(GlassPicture, TwoSidedMaterialDrawsItsBackFacesInPassesTwoAndThree) {
  const C3 background = {0, 0, 0}, colour = {0.6f, 0.3f, 0.9f};
  for (bool twoSided : {false, true}) {
    V3dMaterial material;
    material.name = "bottle@glass";
    material.diffuse = colour;
    material.opacity = 0.5f;
    material.glassLevel = 0.25f;
    material.twoSided = twoSided;
    // Seen from behind: only back faces face the camera.
    Show(Planes({material}, {{0, 0, 1, true}}, background));
    const SceneObject& object = scene_->objects[0];
    ASSERT_EQ(object.passCount, twoSided ? 4 : 2);
    for (int p = 0; p < object.passCount; ++p) {
      EXPECT_EQ(object.passKeys[p] >> 28, 0xEu);
      EXPECT_EQ((object.passKeys[p] >> 20) & 0xFF, uint32_t(p));
      EXPECT_EQ(object.passKeys[p] & 0xF, uint32_t(kShaderGlass));
    }
    std::array<float, 4> got = PixelAt(16, 16);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], twoSided ? 0.5f * colour[k] + 0.25f : background[k], 4 / 255.0f)
          << "two-sided " << twoSided << ", channel " << k;
    // What the frame leaves for the next drawing.
    GLint cull = 0;
    GLboolean depthWrites = GL_FALSE;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(cull, GL_BACK);
    EXPECT_TRUE(depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    scene_.reset();
  }
}

TEST_F(GlassPicture, ReflectionWithoutEnvironmentAfterOneWithIt) {
  // Same group and pass: the queue orders the two reflection passes by their textures, and the
  // pane without an environment follows the one with it; it must not reflect the other's.
  const C3 background = {0.1f, 0.1f, 0.1f}, base = {0.8f, 0.2f, 0.4f}, env = {0.2f, 0.4f, 0.2f};
  const char* suffixes[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  for (const char* suffix : suffixes) Solid(std::string("env_") + suffix + ".tga", env);
  V3dMaterial mirror;
  mirror.name = "mirror@glass";
  mirror.opacity = 0.5f;
  mirror.glassLevel = 0.5f;
  mirror.present[kMapEnv] = true;
  mirror.maps[kMapEnv].path = dir_.File("env_LF.tga");
  mirror.maps[kMapEnv].cube = true;
  V3dMaterial plain;
  plain.name = "plain@glass";
  plain.opacity = 0.5f;
  plain.glassLevel = 0.5f;
  plain.present[kMapBase] = true;
  plain.maps[kMapBase].path = Solid("base.tga", base);
  V3dDocument doc = Planes({mirror, plain}, {{0, 0, 0.4f}, {1, 0, 0.4f}}, background);
  doc.objects[0].keys[0].transform = RotationY(0, {-0.6f, 0, 0});
  doc.objects[1].keys[0].transform = RotationY(0, {0.6f, 0, 0});
  Show(doc);
  ASSERT_LT(scene_->objects[0].passKeys[1], scene_->objects[1].passKeys[1]);
  std::array<float, 4> mirrored = PixelAt(8, 16), plainPixel = PixelAt(23, 16);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mirrored[k], 0.5f + 0.5f * background[k] + 0.5f * env[k], 4 / 255.0f) << k;
    EXPECT_NEAR(plainPixel[k], std::min(1.0f, 0.5f * base[k] + 0.5f * background[k] + 0.5f), 4 / 255.0f) << k;
  }
}

}  // namespace
