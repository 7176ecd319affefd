// Scenes of planes facing a camera at (0, 0, 2), written with the v3dc writer and drawn through
// the real renderer into a small offscreen frame, for the glass, water and crystal pictures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gl/gl.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "shader/scene_shaders.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene/memory_file.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

constexpr int kFrame = 32;

// A square of side 2h in the z = 0 plane facing +z, (u, v) 0 ... 1 over it.
inline V3dMesh Plane(float h = 1) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  mesh.positions = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
  mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  return mesh;
}

inline std::array<uint8_t, 4> Bytes(std::array<float, 3> c, float a = 1) {
  auto b = [](float v) { return uint8_t(v * 255 + 0.5f); };
  return {b(c[0]), b(c[1]), b(c[2]), b(a)};
}

struct PlacedPlane {
  int material;
  float z = 0;              // moved along z
  float half = 1;           // half the side
  bool facingAway = false;  // turned about y by pi
};

// One GL context per test suite: the water and crystal shaders keep their vertex programs and
// the water texture for the run, as the player does within its one context.
class SurfaceScene : public testing::Test {
 protected:
  // The layer is set up once for its context, as the player does.
  static void SetUpTestSuite() {
    gl_ = new TestGlContext(kFrame, kFrame);
    layerReady_ = gl_->Ok() && glLayerInit();
  }
  static void TearDownTestSuite() {
    delete gl_;
    gl_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(layerReady_);
    files_.Init(nullptr, 0);
    textures_.fileSystem = &files_;
    textures_.s3tc = false;
    renderer_.textureManager = &textures_;
    Printed([&] { renderer_.Create(kVideoMemory, 1 << 20); });
    shaders_ = &InstallShaders(renderer_);
  }
  void TearDown() override {
    scene_.reset();
    renderer_.Destroy();
    textures_.FreeAll();
  }

  // One mesh per plane (so no plane is an instance of another), camera at (0, 0, 2) looking
  // down -z with a field of view of 1.2.
  V3dDocument Planes(const std::vector<V3dMaterial>& materials, const std::vector<PlacedPlane>& planes,
                     std::array<float, 3> background) {
    V3dDocument doc;
    doc.endTicks = 48000;
    doc.background = background;
    doc.materials = materials;
    V3dTrack<V3dCameraKey> camera;
    camera.keys.push_back(CameraAt({0, 0, 2}, 1.2f));
    doc.cameras.push_back(camera);
    for (size_t i = 0; i < planes.size(); ++i) {
      doc.meshes.push_back(Plane(planes[i].half * (1 + 0.001f * float(i))));
      V3dTrack<V3dObjectKey> object;
      object.name = "plane" + std::to_string(i);
      object.keys.resize(1);
      object.keys[0].kind = kKeyTopology;
      object.keys[0].mesh = int(i);
      object.keys[0].materialIndex = uint16_t(planes[i].material);
      object.keys[0].transform = RotationY(planes[i].facingAway ? float(M_PI) : 0.0f, {0, 0, planes[i].z});
      doc.objects.push_back(object);
    }
    return doc;
  }

  // Loads the scene (printing what loading prints into the result) and draws it at time t.
  std::string Show(const V3dDocument& doc, float t = 0) {
    bytes_ = WriteScene(doc);
    scene_ = std::make_unique<Scene>(&renderer_);
    MemoryFile file(bytes_);
    std::string log = Printed([&] { EXPECT_TRUE(scene_->Load(&file)); });
    return log + Draw(t);
  }

  std::string Draw(float t) {
    return Printed([&] {
      renderer_.SetAspect(1);
      renderer_.BeginFrame();
      renderer_.Draw(*scene_, t);
      renderer_.EndFrame();
    });
  }

  std::array<float, 4> PixelAt(int x, int y) {
    std::vector<uint8_t> px = gl_->ReadPixels();
    const uint8_t* p = &px[(size_t(y) * kFrame + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }

  static inline TestGlContext* gl_ = nullptr;
  static inline bool layerReady_ = false;
  FileSystem files_;
  TextureManager textures_;
  SceneRenderer renderer_;
  SceneShaders* shaders_ = nullptr;  // the renderer's
  ScratchDir dir_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<Scene> scene_;
};
