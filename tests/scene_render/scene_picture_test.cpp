// A V3D scene shown as a composition layer, rendered through the player's path on Mesa: the
// objects' pixels must lie where the camera's projection puts their vertices, in the colours
// GL lighting gives them, textured and untextured, over the background colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "composition/composition.h"
#include "footage/scene_footage.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "platform/os/profiler.h"
#include "scene/scene.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

namespace {

// CheckCube has the resulting aspect of 2.0 written into its projection, so change the two
// together.
constexpr int kWidth = 128, kHeight = 64;

// The scene document and the lighting model both read these constants, so the expected colours
// follow when one is changed.
const Vec3 kBackground = {0.1f, 0.2f, 0.3f};
const Vec3 kAmbient = {0.15f, 0.15f, 0.15f};
const LightModel kLight = {{6, 3, 8}, {0.9f, 0.8f, 0.7f}};
const Vec3 kPlainDiffuse = {0.9f, 0.5f, 0.2f};
// Red and blue trade places between the halves, so a mirrored texture or swapped channels would
// show up in the pixels.
const std::array<uint8_t, 4> kLeftTexel = {250, 40, 40, 255}, kRightTexel = {40, 40, 250, 255};

// The camera pose and the objects' poses at local time 1 s.
V3dTransform CameraPose() { return RotationY(0.1f, {0.5f, 0.3f, 11}); }
constexpr float kFieldOfView = 1.2f;
// Linear in t: the keys at 0 and 2 s have angles 0 and 0.8 and heights -1 and 1, so at 1 s the
// cube must be at angle 0.4 and height 0.
V3dTransform SpinnerAt(float t) { return RotationY(0.4f * t, {-2.2f, -1 + t, 0}); }
V3dTransform BoxPose() { return RotationY(0.5236f, {2.2f, 0, -1}); }

// Holds a player with its own GL context and scratch folder. A test writes a scene file, loads it
// through a composition, renders, and reads pixels back to compare with the CPU model.
class ScenePictureTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    // S3TC compression is lossy, while the textured cube is compared with the exact texel colours.
    textures_.s3tc = false;
    // The split at x = 4 of 8 is the u = 0.5 that CheckCube uses to choose the expected texel.
    dir_.Write("paint.tga", Tga(8, 8, [](int x, int) { return x < 4 ? kLeftTexel : kRightTexel; }));
  }
  void TearDown() override {
    composition_.reset();
    textures_.FreeAll();
  }

  // Two cubes share one mesh: a moving untextured one with a highlight and a still textured one.
  // One camera and one light keep the expected colour simple to compute.
  V3dDocument Document() {
    V3dDocument doc;
    doc.endTicks = 48000;
    doc.background = kBackground;
    doc.ambient = kAmbient;
    doc.meshes.push_back(Cube());
    V3dMaterial plain;
    plain.name = "plain";
    plain.diffuse = kPlainDiffuse;
    plain.specular = {1, 1, 1};
    // White at level 0.5 gives the model's specular of 0.5, and the test pairs the glossiness of
    // 0.2 with a shininess of 20. These values and the ModelObject in the test must agree.
    plain.specularLevel = 0.5f;
    plain.glossiness = 0.2f;
    V3dMaterial painted;
    painted.name = "painted";
    painted.present[0] = true;
    painted.maps[0].path = dir_.File("paint.tga");
    doc.materials = {plain, painted};
    V3dTrack<V3dCameraKey> camera;
    camera.name = "cam";
    // The empty position is a filler: the next line replaces the whole pose, and only the field of
    // view stays.
    camera.keys.push_back(CameraAt({}, kFieldOfView));
    camera.keys[0].pose = CameraPose();
    doc.cameras.push_back(camera);
    V3dTrack<V3dLightKey> light;
    light.name = "sun";
    V3dLightKey lightKey;
    lightKey.position = kLight.position;
    lightKey.colour = kLight.colour;
    light.keys.push_back(lightKey);
    doc.lights.push_back(light);
    V3dTrack<V3dObjectKey> spinner;
    spinner.name = "spinner";
    V3dObjectKey first;
    first.kind = kKeyTopology;
    first.mesh = 0;
    first.materialIndex = 0;
    first.transform = SpinnerAt(0);
    V3dObjectKey second;
    // Two seconds at 4800 ticks each, which puts the tested time of 1 s halfway between the keys.
    second.ticks = 2 * 4800;
    second.kind = kKeyPose;
    second.transform = SpinnerAt(2);
    spinner.keys = {first, second};
    V3dTrack<V3dObjectKey> box;
    box.name = "box";
    // Copies the mesh and key kind from the spinner's first key, then changes material and pose.
    // With a single key the box stands still.
    V3dObjectKey boxKey = first;
    boxKey.materialIndex = 1;
    boxKey.transform = BoxPose();
    box.keys = {boxKey};
    doc.objects = {spinner, box};
    return doc;
  }

  // A composition whose layers each show one of the given preload entries full screen.
  Composition& Load(const std::vector<std::pair<std::string, int>>& preload, const std::vector<int>& layers) {
    std::string json = R"({"preload": [)";
    // Ids count from 1, and layers refer to them by these numbers. The second half of each pair
    // becomes the entry's option.
    for (size_t i = 0; i < preload.size(); ++i)
      json += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i + 1) + R"(, "file": ")" +
              preload[i].first + R"(", "option": )" + std::to_string(preload[i].second) + "}";
    json += R"(], "composition": {"end": 10, "layers": [)";
    for (size_t i = 0; i < layers.size(); ++i)
      json += (i ? "," : "") + std::string(R"({"footage": )") + std::to_string(layers[i]) +
              R"(, "start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}})";
    json += "]}}";
    std::string path = CompileComposition(dir_, "c.vae", json);
    composition_ = std::make_unique<Composition>();
    composition_->Attach(&textures_, &window_, &files_, &scenes_);
    bool ok = false;
    // Warming up is part of the captured output, and the result is checked afterwards so that a
    // failure can print the whole log.
    log_ = Printed([&] {
      ok = composition_->Load(path.c_str(), true);
      composition_->PrebuildTargets(10);
      composition_->WarmUp();
    });
    EXPECT_TRUE(ok) << log_;
    // The reference lasts until the next Load or TearDown replaces or destroys the composition.
    return *composition_;
  }

  std::string WriteSceneFile(const std::string& name, const V3dDocument& doc) {
    std::vector<uint8_t> bytes = WriteScene(doc);
    EXPECT_FALSE(bytes.empty());
    dir_.Write(name, bytes);
    return dir_.File(name);
  }

  // Reads the whole frame back on each call and takes y from the bottom, as Project returns it.
  // There is no range check, so x and y must lie inside the window: (3, 2) starts at byte (2 * 128
  // + 3) * 4 = 1036.
  Vec3 PixelAt(int x, int y) {
    std::vector<uint8_t> px = gl_.ReadPixels();
    const uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }

  TestGlContext gl_{kWidth, kHeight};
  FixedFrameSize window_{kWidth, kHeight};
  FileSystem files_;
  TextureManager textures_;
  ScratchDir dir_;
  SceneHost scenes_;
  std::unique_ptr<Composition> composition_;
  std::string log_;
};

// Turns the camera's pose into the view matrix: the rotation is transposed and the translation
// becomes minus the transposed rotation times the position. This holds only for poses without
// scale. An unrotated camera at z = 11 sends the world origin to z = -11, in front of it.
Mat4 RigidInverse(const V3dTransform& t) {
  Mat4 r = Mat4::Identity();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.m[col * 4 + row] = t.rows[col][row];
  for (int row = 0; row < 3; ++row)
    r.m[12 + row] = -(t.rows[0][row] * t.translation[0] + t.rows[1][row] * t.translation[1] +
                      t.rows[2][row] * t.translation[2]);
  return r;
}

// textured decides whether the expected diffuse colour is a texel or kPlainDiffuse.
struct ModelObject {
  V3dTransform pose;
  bool textured;
  MaterialModel material;
};

// Checks three points inside every face the camera sees well against the lighting model, and
// returns the projected bounding box of the cube (min x, min y, max x, max y).
std::array<float, 4> CheckCube(ScenePictureTest* test, const std::function<Vec3(int, int)>& pixel,
                               const ModelObject& object) {
  V3dMesh cube = Cube();
  Mat4 world = Mat4::FromTransform(object.pose);
  // The vertical angle is half the scene's field of view, converted from radians to degrees: 1.2
  // gives about 34.4.
  Mat4 pv = Mat4::Perspective(kFieldOfView * 180.0f / 2.0f * 0.31830987f, 2.0, 1, 20000) * RigidInverse(CameraPose());
  Vec3 eye = CameraPose().translation;
  // Normals go through with w = 0; the pose is rigid, so they keep their unit length.
  auto toWorld = [&](const float* p, float w) {
    auto r = world.Apply({p[0], p[1], p[2], w});
    return Vec3{r[0], r[1], r[2]};
  };
  // Starts inside out, so the first vertex sets all four sides.
  std::array<float, 4> box = {1e9f, 1e9f, -1e9f, -1e9f};
  for (int32_t v = 0; v < cube.VertexCount(); ++v) {
    auto s = Project(pv, toWorld(&cube.positions[3 * v], 1), kWidth, kHeight);
    box = {std::min(box[0], s[0]), std::min(box[1], s[1]), std::max(box[2], s[0]), std::max(box[3], s[1])};
  }
  int checked = 0;
  for (int face = 0; face < 6; ++face) {
    int32_t base = 4 * face;
    Vec3 corner[4], normal = toWorld(&cube.normals[3 * base], 0);
    LitColour lit[4];
    for (int k = 0; k < 4; ++k) {
      corner[k] = toWorld(&cube.positions[3 * (base + k)], 1);
      // Lit at the corners and interpolated below, because GL computes these colours per vertex,
      // not per pixel.
      lit[k] = LightVertex(corner[k], normal, eye, kAmbient, {kLight}, object.material);
    }
    Vec3 centre{}, toEye;
    // Corners 0 and 2 are opposite, so their midpoint is the centre of the face.
    for (int k = 0; k < 3; ++k) centre[k] = (corner[0][k] + corner[2][k]) / 2;
    for (int k = 0; k < 3; ++k) toEye[k] = eye[k] - centre[k];
    float facing = (normal[0] * toEye[0] + normal[1] * toEye[1] + normal[2] * toEye[2]) /
                   std::sqrt(toEye[0] * toEye[0] + toEye[1] * toEye[1] + toEye[2] * toEye[2]);
    // facing is the cosine between the normal and the direction to the eye. Below 0.3, beyond
    // about 72 degrees, the face is turned away or too slanted to sample reliably.
    if (facing < 0.3f) continue;
    // These points keep clear of the edges, the diagonal and the colour seam at u = 0.5, yet reach
    // both triangles and both halves of the texture.
    const float samples[3][2] = {{0.25f, 0.35f}, {0.7f, 0.3f}, {0.3f, 0.75f}};
    for (const auto& uv : samples) {
      float u = uv[0], v = uv[1];
      // Weights of corners 0 ... 3 within the triangle (0, 1, 2) or (0, 2, 3) holding (u, v).
      float w[4] = {0, 0, 0, 0};
      // Follows the triangle split made by Cube. For (0.7, 0.3) the weights are 0.3, 0.4 and 0.3
      // on corners 0, 1 and 2; they sum to 1 and give back u = 0.4 + 0.3 and v = 0.3.
      if (u >= v) w[0] = 1 - u, w[1] = u - v, w[2] = v;
      else w[0] = 1 - v, w[2] = u, w[3] = v - u;
      Vec3 p{}, primary{}, secondary{};
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) {
          p[c] += w[k] * corner[k][c];
          primary[c] += w[k] * lit[k].primary[c];
          secondary[c] += w[k] * lit[k].secondary[c];
        }
      const std::array<uint8_t, 4>& texel = u < 0.5f ? kLeftTexel : kRightTexel;
      auto at = Project(pv, p, kWidth, kHeight);
      Vec3 got = pixel(int(at[0]), int(at[1]));
      for (int c = 0; c < 3; ++c) {
        float diffuse = object.textured ? texel[c] / 255.0f : kPlainDiffuse[c];
        // The highlight is added after the diffuse colour is multiplied in, so the texture does
        // not tint it.
        float expected = std::min(1.0f, diffuse * primary[c] + secondary[c]);
        EXPECT_NEAR(got[c], expected, 5 / 255.0f)
            << "face " << face << " at (" << u << ", " << v << ") pixel " << at[0] << ", " << at[1] << " channel " << c;
      }
      ++checked;
    }
  }
  // Three samples mean at least one face was seen, so a cube that is wholly skipped cannot pass.
  EXPECT_GE(checked, 3);
  (void)test;
  return box;
}

}  // namespace

TEST_F(ScenePictureTest, ObjectsLandWhereTheCameraProjectsThemLitAsGlLightingSays) {
  std::string file = WriteSceneFile("two.v3d", Document());
  Composition& c = Load({{file, 0}}, {1});
  EXPECT_NE(log_.find("gf3 std. multi.\n"), std::string::npos) << log_;
  EXPECT_NE(log_.find("gl1 single texture.\n"), std::string::npos) << log_;
  // At 1 s the spinner is between its keys, so its interpolated pose is tested as well.
  c.Render(1.0f);
  auto pixel = [&](int x, int y) { return PixelAt(x, y); };
  // The braces hold the specular colour and shininess; the box has none, so its highlight is
  // black.
  ModelObject spinner{SpinnerAt(1), false, {{0.5f, 0.5f, 0.5f}, 20}};
  ModelObject box{BoxPose(), true, {}};
  for (const ModelObject& object : {spinner, box}) {
    std::array<float, 4> b = CheckCube(this, pixel, object);
    // Just outside the projected box, left, right, below and above its middle: background.
    int midX = int((b[0] + b[2]) / 2), midY = int((b[1] + b[3]) / 2);
    const int outside[4][2] = {{int(b[0]) - 2, midY}, {int(b[2]) + 2, midY}, {midX, int(b[1]) - 2}, {midX, int(b[3]) + 2}};
    for (const auto& o : outside) {
      // A point beside a cube near the border can fall outside the window, where PixelAt must not
      // read.
      if (o[0] < 0 || o[0] >= kWidth || o[1] < 0 || o[1] >= kHeight) continue;
      Vec3 got = PixelAt(o[0], o[1]);
      // Tighter than the tolerance on the cubes, as the background involves no lighting or
      // texture.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], kBackground[k], 2 / 255.0f) << o[0] << ", " << o[1];
    }
  }
}
