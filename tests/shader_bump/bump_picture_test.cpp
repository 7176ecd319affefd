// Bump and Bump2 drawn through Mesa and compared with a CPU model of their passes: the vertex
// program's tangent-space vectors (interpolated across the triangle, renormalised per pixel),
// the combiner arithmetic with its self-shadow and (N.H)^16, and the additive passes of further
// lights. The scene is a plane at z = 0 seen from (0, 0, 2); texture channel 0 grows along x
// and y, so tangent space is world space and the plane's flat height map gives N = (0, 0, 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/gl/gl.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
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
constexpr float kFieldOfView = 1.2f;
const Vec3 kEye = {0, 0, 2};

using C3 = std::array<float, 3>;

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Normalized(Vec3 v) {
  float l = std::sqrt(Dot(v, v));
  return {v[0] / l, v[1] / l, v[2] / l};
}
Vec3 Minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// What the height-map conversion makes of a flat map: (128, 128, 255) read with expand-normal.
const Vec3 kFlatNormal = {2 * 128 / 255.0f - 1, 2 * 128 / 255.0f - 1, 1};

std::function<std::array<uint8_t, 4>(int, int)> Solid(const C3& c) {
  return [c](int, int) {
    return std::array<uint8_t, 4>{uint8_t(c[0] * 255 + 0.5f), uint8_t(c[1] * 255 + 0.5f),
                                  uint8_t(c[2] * 255 + 0.5f), 255};
  };
}

// What the normalization cube map gives for direction v: the texel nearest to where GL's face
// selection puts v, holding the direction of the texel's centre as n * 127 + 128 (cut to a
// byte), read back with expand-normal. So a unit z reads as 0.992, which the specular power
// of 16 turns into 0.88, and the self-shadow term (8 L.z) moves by 1/16 per byte of L.z.
Vec3 CubeLookup(const Vec3& v) {
  const float ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
  int face;
  float ma, sc, tc;
  if (ax >= ay && ax >= az) face = v[0] > 0 ? 0 : 1, ma = ax, sc = v[0] > 0 ? -v[2] : v[2], tc = -v[1];
  else if (ay >= az) face = v[1] > 0 ? 2 : 3, ma = ay, sc = v[0], tc = v[1] > 0 ? v[2] : -v[2];
  else face = v[2] > 0 ? 4 : 5, ma = az, sc = v[2] > 0 ? v[0] : -v[0], tc = -v[1];
  auto centre = [](float c) {
    float texel = std::clamp(std::floor((c + 1) / 2 * 256), 0.0f, 255.0f);
    return (texel + 0.5f) / 256 * 2 - 1;
  };
  const float s = centre(sc / ma), t = centre(tc / ma);
  const Vec3 directions[6] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
  Vec3 n = Normalized(directions[face]), r;
  for (int k = 0; k < 3; ++k) r[k] = 2 * std::floor(n[k] * 127 + 128) / 255 - 1;
  return r;
}

// A far light in the x-z plane at angle a from the plane's normal: L = (sin a, 0, cos a).
struct FarLight {
  float angle;
  float colour;
  Vec3 Position() const { return {10000 * std::sin(angle), 0, 10000 * std::cos(angle)}; }
};

// The plane point a pixel centre sees, for the camera of the scenes below (aspect 1).
Vec3 PlanePoint(int x, int y) {
  float reach = std::tan(kFieldOfView / 2) * kEye[2];
  return {((float(x) + 0.5f) / (kSize / 2.0f) - 1) * reach, ((float(y) + 0.5f) / (kSize / 2.0f) - 1) * reach, 0};
}

// A plane of half side `half` moved by x along the x axis.
struct Placement {
  float half = 1;
  float x = 0;
};

// A vector computed per vertex at the plane's corners, interpolated over the triangle holding
// p, as the vertex program's output reaches the pixel.
template <typename F>
Vec3 Interpolated(const Vec3& p, const Placement& at, F atVertex) {
  const float h = at.half, x = at.x;
  const Vec3 corner[4] = {{x - h, -h, 0}, {x + h, -h, 0}, {x + h, h, 0}, {x - h, h, 0}};
  // Triangles (0, 1, 2) below the diagonal, (0, 2, 3) above it.
  bool lower = p[1] <= p[0] - x;
  const Vec3& a = corner[0];
  const Vec3& b = corner[lower ? 1 : 2];
  const Vec3& c = corner[lower ? 2 : 3];
  float d = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
  float wa = ((b[1] - c[1]) * (p[0] - c[0]) + (c[0] - b[0]) * (p[1] - c[1])) / d;
  float wb = ((c[1] - a[1]) * (p[0] - c[0]) + (a[0] - c[0]) * (p[1] - c[1])) / d;
  float wc = 1 - wa - wb;
  Vec3 va = atVertex(a), vb = atVertex(b), vc = atVertex(c);
  Vec3 r;
  for (int k = 0; k < 3; ++k) r[k] = wa * va[k] + wb * vb[k] + wc * vc[k];
  return r;
}

// One pass of Bump at plane point p: self-shadow x (N.L x light x base + mask x (N.H)^16 x
// light), plus base x ambient on the first pass.
C3 BumpPass(const Vec3& p, const FarLight& light, const C3& base, float mask, const C3& ambient, bool first,
           const Vec3& normal = kFlatNormal, const Placement& at = {}) {
  Vec3 l = CubeLookup(Interpolated(p, at, [&](const Vec3& v) { return Normalized(Minus(light.Position(), v)); }));
  Vec3 h = CubeLookup(Interpolated(p, at, [&](const Vec3& v) {
    return Normalized(Plus(Normalized(Minus(light.Position(), v)), Normalized(Minus(kEye, v))));
  }));
  float shadow = std::clamp(4 * (l[2] + l[2]), 0.0f, 1.0f);
  float nl = std::clamp(Dot(normal, l), 0.0f, 1.0f);
  float nh = std::clamp(Dot(normal, h), 0.0f, 1.0f);
  float specular = std::pow(nh, 16.0f);
  C3 out;
  for (int c = 0; c < 3; ++c)
    out[c] = std::min(1.0f, shadow * nl * light.colour * base[c] + mask * specular * shadow * light.colour +
                                (first ? base[c] * ambient[c] : 0));
  return out;
}

// One pass of Bump2: N.L x light x base x detail, plus base x ambient on the first pass.
C3 Bump2Pass(const Vec3& p, const FarLight& light, const C3& base, const C3& detail, const C3& ambient, bool first) {
  Vec3 l = CubeLookup(Interpolated(p, {}, [&](const Vec3& v) { return Normalized(Minus(light.Position(), v)); }));
  float nl = std::clamp(Dot(kFlatNormal, l), 0.0f, 1.0f);
  C3 out;
  for (int c = 0; c < 3; ++c)
    out[c] = std::min(1.0f, nl * light.colour * base[c] * detail[c] + (first ? base[c] * ambient[c] : 0));
  return out;
}

V3dMesh Plane(float h = 1) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  mesh.positions = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// Pixels well inside the plane (it covers about 4 ... 27 of 32), on both triangles.
const int kSamples[][2] = {{16, 16}, {8, 16}, {24, 10}, {12, 25}, {26, 26}, {6, 7}};

class BumpPicture : public testing::Test {
 protected:
  // One context for the suite, as the player has one for its run: the classes keep their
  // vertex programs for good.
  static void SetUpTestSuite() {
    gl_ = new TestGlContext(kSize, kSize);
    if (gl_->Ok()) glLayerInit();
  }
  static void TearDownTestSuite() {
    delete gl_;
    gl_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(gl_->Ok());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    textures_.s3tc = false;
    renderer_.textureManager = &textures_;
    Printed([&] { renderer_.Create(kVideoMemory, 1 << 20); });
    InstallShaders(renderer_);
    dir_.Write("flat.tga", Tga(8, 8, Solid({0.5f, 0.5f, 0.5f})));
  }
  void TearDown() override {
    scene_.reset();
    textures_.FreeAll();
  }

  V3dMaterial BumpMaterial(const std::string& name, const C3& base) {
    dir_.Write(name + "_base.tga", Tga(8, 8, Solid(base)));
    V3dMaterial material;
    material.name = name;
    material.present[0] = material.present[3] = true;
    material.maps[0].path = dir_.File(name + "_base.tga");
    material.maps[3].path = dir_.File("flat.tga");
    return material;
  }

  V3dDocument PlaneScene(const V3dMaterial& material, const std::vector<FarLight>& lights, const C3& ambient) {
    V3dDocument doc;
    doc.endTicks = 48000;
    doc.background = {0, 0, 0};
    doc.ambient = ambient;
    doc.meshes.push_back(Plane());
    doc.materials.push_back(material);
    V3dTrack<V3dCameraKey> camera;
    camera.keys.push_back(CameraAt(kEye, kFieldOfView));
    doc.cameras.push_back(camera);
    for (const FarLight& l : lights) {
      V3dTrack<V3dLightKey> track;
      track.keys.resize(1);
      track.keys[0].position = l.Position();
      track.keys[0].colour = {l.colour, l.colour, l.colour};
      doc.lights.push_back(track);
    }
    V3dTrack<V3dObjectKey> object;
    object.name = "plane";
    object.keys.resize(1);
    object.keys[0].kind = kKeyTopology;
    object.keys[0].mesh = 0;
    object.keys[0].materialIndex = 0;
    doc.objects.push_back(object);
    return doc;
  }

  std::string Show(const V3dDocument& doc) {
    bytes_ = WriteScene(doc);
    scene_ = std::make_unique<Scene>(&renderer_);
    MemoryFile file(bytes_);
    return Printed([&] {
      EXPECT_TRUE(scene_->Load(&file));
      Draw();
    });
  }
  void Draw() {
    renderer_.SetAspect(1);
    renderer_.BeginFrame();
    renderer_.Draw(*scene_, 0);
    renderer_.EndFrame();
  }

  C3 PixelAt(int x, int y) {
    std::vector<uint8_t> px = gl_->ReadPixels();
    const uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

  static TestGlContext* gl_;
  FileSystem files_;
  TextureManager textures_;
  SceneRenderer renderer_;
  ScratchDir dir_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Scene> scene_;
};

TestGlContext* BumpPicture::gl_ = nullptr;

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST_F(BumpPicture, BumpPassesMatchTheCombinerModel) {
  const C3 base = {160 / 255.0f, 120 / 255.0f, 80 / 255.0f}, ambient = {0.2f, 0.15f, 0.1f};
  struct Case {
    const char* what;
    std::vector<FarLight> lights;
    float specularityAlpha;  // < 0: no specularity map, the highlight unmasked
  };
  const std::vector<FarLight> six(6, FarLight{0, 0.08f});
  const Case cases[] = {
      {"straight ahead: N.L = 1, highlight at the centre", {{0, 0.25f}}, -1},
      {"tilted: N.L = cos 0.7, full self-shadow term", {{0.7f, 0.3f}}, -1},
      {"grazing: L.z = 1/16 halves the self-shadow term", {{std::acos(1 / 16.0f), 0.6f}}, -1},
      {"in the surface plane: no light at all, ambient only", {{float(M_PI / 2), 1.0f}}, -1},
      {"specularity map in the base alpha masks the highlight", {{0, 0.25f}}, 128 / 255.0f},
      {"six lights: four additive passes, ambient once", six, -1},
  };
  for (const Case& c : cases) {
    V3dMaterial material = BumpMaterial("bumpy", base);
    if (c.specularityAlpha >= 0) {
      material.present[5] = true;
      dir_.Write("mask.tga", Tga(8, 8, Solid({c.specularityAlpha, c.specularityAlpha, c.specularityAlpha})));
      material.maps[5].path = dir_.File("mask.tga");
    }
    std::string log = Show(PlaneScene(material, c.lights, ambient));
    ASSERT_NE(log.find("Shader to object: plane/bumpy: gf3 bump mapped.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning: shader"), std::string::npos) << log;
    const SceneObject& object = scene_->objects[0];
    ASSERT_EQ(object.shader->kind, kShaderBump);
    int passes = std::min<int>(4, int(c.lights.size()));
    ASSERT_EQ(object.passCount, passes) << c.what;
    for (int i = 0; i < passes; ++i) EXPECT_EQ(object.passKeys[i] >> 28, uint32_t(i + 1)) << c.what;
    float mask = c.specularityAlpha < 0 ? 1 : c.specularityAlpha;
    for (const auto& s : kSamples) {
      Vec3 p = PlanePoint(s[0], s[1]);
      C3 expected = {0, 0, 0};
      for (int i = 0; i < passes; ++i) {
        C3 pass = BumpPass(p, c.lights[i], base, mask, ambient, i == 0);
        for (int k = 0; k < 3; ++k) expected[k] = std::min(1.0f, expected[k] + pass[k]);
      }
      C3 got = PixelAt(s[0], s[1]);
      // 8-bit cube map and normal map texels, one rounding per pass in the frame buffer.
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], expected[k], float(3 + passes) / 255.0f)
            << c.what << " at " << s[0] << "," << s[1] << " channel " << k;
    }
    // A pending error would be taken by the next vertex program load for its own.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
    scene_.reset();
    textures_.FreeAll();
  }
}

TEST_F(BumpPicture, TiltedNormalIsLitByItsOwnDotProductAndShadowedByTheSurface) {
  // A height ramp along x: every texel but the last (whose difference wraps to the first) has
  // the same normal, which the test reads back from the uploaded bump map. A grazing light
  // (L.z = 1/16) on the side the normal leans to lights it by N.L but only half, through the
  // self-shadow term; from the other side N.L is below 0 and nothing but ambient is left.
  dir_.Write("ramp.tga", Tga(8, 8, [](int x, int) {
    uint8_t h = uint8_t(20 + 30 * x);
    return std::array<uint8_t, 4>{h, h, h, 255};
  }));
  const C3 base = {200 / 255.0f, 160 / 255.0f, 120 / 255.0f}, ambient = {0.1f, 0.1f, 0.1f};
  const float grazing = std::acos(1 / 16.0f);
  for (float side : {1.0f, -1.0f}) {
    V3dMaterial material = BumpMaterial("ramp", base);
    material.maps[3].path = dir_.File("ramp.tga");
    // No highlight, so the diffuse term is seen alone.
    material.present[5] = true;
    dir_.Write("black.tga", Tga(8, 8, Solid({0, 0, 0})));
    material.maps[5].path = dir_.File("black.tga");
    V3dDocument doc = PlaneScene(material, {}, ambient);
    const Texture* bump = nullptr;
    Vec3 normal{};
    for (int pass = 0; pass < 2; ++pass) {
      // The first showing finds out which way the normal leans.
      float angle = pass == 0 ? grazing : side * std::copysign(grazing, normal[0]);
      doc.lights.clear();
      V3dTrack<V3dLightKey> track;
      track.keys.resize(1);
      track.keys[0].position = FarLight{angle, 1}.Position();
      track.keys[0].colour = {0.8f, 0.8f, 0.8f};
      doc.lights.push_back(track);
      Show(doc);
      bump = scene_->objects[0].material->slotTexture[3];
      ASSERT_NE(bump, nullptr);
      std::vector<uint8_t> texels(8 * 8 * 3);
      glActiveTextureARB(GL_TEXTURE0_ARB);
      glBindTexture(GL_TEXTURE_2D, bump->glName);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      for (int k = 0; k < 3; ++k) normal[k] = 2 * texels[3 * 3 + k] / 255.0f - 1;
      ASSERT_GT(std::fabs(normal[0]), 0.2f) << "the ramp gives a tilted normal";
      if (pass == 0) continue;
      bool towards = side > 0;
      // Texture u = (x + 1) / 2 must stay clear of the wrapping last texel and of its blend
      // into the first: -0.875 <= x < 0.625.
      int checked = 0;
      for (int px = 2; px < kSize; ++px) {
        Vec3 p = PlanePoint(px, 16);
        if (p[0] < -0.8f || p[0] > 0.55f) continue;
        ++checked;
        C3 expected = BumpPass(p, FarLight{angle, 0.8f}, base, 0, ambient, true, normal);
        C3 got = PixelAt(px, 16);
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(got[k], expected[k], 4 / 255.0f) << (towards ? "towards" : "away") << " x " << px;
        if (towards) {
          EXPECT_GT(got[0], base[0] * ambient[0] + 0.1f) << px;
        }
      }
      EXPECT_GT(checked, 10);
    }
    scene_.reset();
    textures_.FreeAll();
  }
}

TEST_F(BumpPicture, RepeatedMaterialLightsEachObjectFromItsOwnPlace) {
  // Two planes of one material side by side: the second is drawn with the repeat set-up, which
  // must bring the eye into its own object space. With the first one's eye its highlight would
  // sit where the first one's eye is, and its left edge (nearest the view's centre) would be
  // dark where it is bright.
  const C3 base = {100 / 255.0f, 80 / 255.0f, 60 / 255.0f}, ambient = {0.1f, 0.1f, 0.1f};
  const Placement left = {0.6f, -0.75f}, right = {0.55f, 0.75f};
  V3dDocument doc = PlaneScene(BumpMaterial("twin", base), {{0, 0.4f}}, ambient);
  doc.meshes = {Plane(left.half), Plane(right.half)};
  doc.objects.push_back(doc.objects[0]);
  doc.objects[0].keys[0].transform.translation = {left.x, 0, 0};
  doc.objects[1].name = "plane2";
  doc.objects[1].keys[0].mesh = 1;
  doc.objects[1].keys[0].transform.translation = {right.x, 0, 0};
  std::string log = Show(doc);
  ASSERT_EQ(scene_->objects[1].master, nullptr);
  ASSERT_EQ(scene_->objects[1].shader->kind, kShaderBump);
  ASSERT_EQ(scene_->objects[0].passKeys[0], scene_->objects[1].passKeys[0]);
  int checked = 0;
  for (int px = 0; px < kSize; ++px)
    for (int py : {10, 16, 21}) {
      Vec3 p = PlanePoint(px, py);
      for (const Placement& at : {left, right}) {
        if (std::fabs(p[0] - at.x) > at.half - 0.05f || std::fabs(p[1]) > at.half - 0.05f) continue;
        ++checked;
        C3 expected = BumpPass(p, {0, 0.4f}, base, 1, ambient, true, kFlatNormal, at);
        C3 got = PixelAt(px, py);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 4 / 255.0f) << px << "," << py << " " << k;
      }
    }
  EXPECT_GT(checked, 40);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BumpPicture, FlatBumpMapUnderAHeadOnLightIsPlainDiffuseLighting) {
  // Light straight ahead and the highlight masked off by a black specularity map: the picture
  // is base x (light + ambient), what diffuse lighting gives a plane seen face-on.
  const C3 base = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f};
  V3dMaterial material = BumpMaterial("matte", base);
  material.present[5] = true;
  dir_.Write("black.tga", Tga(8, 8, Solid({0, 0, 0})));
  material.maps[5].path = dir_.File("black.tga");
  Show(PlaneScene(material, {{0, 0.5f}}, {0.25f, 0.25f, 0.25f}));
  for (const auto& s : kSamples) {
    C3 got = PixelAt(s[0], s[1]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], base[k] * 0.75f, 3 / 255.0f) << s[0] << "," << s[1];
  }
}

TEST_F(BumpPicture, MissingBaseMapIsReportedAtEverySetup) {
  V3dMaterial material;
  material.name = "nobase";
  material.present[3] = true;
  material.maps[3].path = dir_.File("flat.tga");
  std::string log = Show(PlaneScene(material, {{0, 0.5f}, {0.3f, 0.5f}}, {0, 0, 0}));
  EXPECT_NE(log.find("gf3 bump mapped.\n"), std::string::npos) << log;
  size_t first = Count(log, "Diffuse map required for bumpmapping.\n");
  EXPECT_EQ(first, 2u) << log;  // one frame, two passes
  std::string again = Printed([&] { Draw(); });
  EXPECT_EQ(Count(again, "Diffuse map required for bumpmapping.\n"), 2u) << again;
}

TEST_F(BumpPicture, Bump2MultipliesTheDetailMapAndAddsAmbientOnlyOnce) {
  const C3 base = {160 / 255.0f, 120 / 255.0f, 80 / 255.0f}, detail = {128 / 255.0f, 1, 192 / 255.0f},
           ambient = {0.2f, 0.2f, 0.2f};
  const std::vector<FarLight> lights = {{0.5f, 0.5f}, {-0.9f, 0.3f}};
  V3dMaterial material = BumpMaterial("dbm", base);
  material.present[1] = true;
  dir_.Write("detail.tga", Tga(8, 8, Solid(detail)));
  material.maps[1].path = dir_.File("detail.tga");
  std::string log = Show(PlaneScene(material, lights, ambient));
  ASSERT_NE(log.find("Shader to object: plane/dbm: gf3 dbm (no specular).\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Warning: "), std::string::npos) << log;
  const SceneObject& object = scene_->objects[0];
  ASSERT_EQ(object.shader->kind, kShaderBump2);
  ASSERT_EQ(object.passCount, 2);
  EXPECT_EQ(object.passKeys[0] >> 28, 1u);
  EXPECT_EQ(object.passKeys[1] >> 28, 1u);
  EXPECT_LT(object.passKeys[0], object.passKeys[1]);
  for (const auto& s : kSamples) {
    Vec3 p = PlanePoint(s[0], s[1]);
    C3 a = Bump2Pass(p, lights[0], base, detail, ambient, true), b = Bump2Pass(p, lights[1], base, detail, ambient, false);
    C3 got = PixelAt(s[0], s[1]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], std::min(1.0f, a[k] + b[k]), 5 / 255.0f) << s[0] << "," << s[1];
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BumpPicture, Bump2DetailOnAChannelOfNeitherMapWarnsAndReadsCoordinateZero) {
  // The detail map's coordinates are then (0, 0) everywhere: its corner texels (red) colour the
  // whole plane, never the green of its other texels.
  const C3 base = {200 / 255.0f, 200 / 255.0f, 200 / 255.0f};
  V3dMaterial material = BumpMaterial("dmp", base);
  material.present[1] = true;
  material.maps[1].channel = 2;
  dir_.Write("corners.tga", Tga(8, 8, [](int x, int y) {
    bool corner = (x == 0 || x == 7) && (y == 0 || y == 7);
    return corner ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 255, 0, 255};
  }));
  material.maps[1].path = dir_.File("corners.tga");
  const FarLight light = {0, 1.0f};
  std::string log = Show(PlaneScene(material, {light}, {0, 0, 0}));
  const char* warning = "Warning: DMP Shader needs id mapping of detailmap either to bump or base map.\n";
  EXPECT_EQ(Count(log, warning), 1u) << log;
  EXPECT_EQ(Count(Printed([&] { Draw(); }), warning), 1u);
  for (const auto& s : kSamples) {
    C3 expected = Bump2Pass(PlanePoint(s[0], s[1]), light, base, {1, 0, 0}, {0, 0, 0}, true);
    C3 got = PixelAt(s[0], s[1]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 4 / 255.0f) << s[0] << "," << s[1] << " " << k;
  }
}

TEST_F(BumpPicture, SceneWithoutLightsGivesNoPass) {
  V3dMaterial material = BumpMaterial("dark", {1, 1, 1});
  Show(PlaneScene(material, {}, {0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(scene_->objects[0].passCount, 0);
  C3 centre = PixelAt(16, 16);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], 0, 1 / 255.0f);
}

}  // namespace
