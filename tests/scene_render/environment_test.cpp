// A scene with an environment map paints it as a backdrop cube around the world origin instead
// of clearing to the background colour, so what is seen depends on where the camera looks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

namespace {

// An uncompressed 24-bit TGA of one colour.
std::vector<uint8_t> SolidTga24(int size, std::array<uint8_t, 3> c) {
  std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(size), 0, uint8_t(size), 0, 24, 0};
  for (int i = 0; i < size * size; ++i) bytes.insert(bytes.end(), {c[2], c[1], c[0]});
  return bytes;
}

TEST(EnvironmentBackground, CubeAroundTheOriginFollowsTheCamerasDirection) {
  TestGlContext gl(32, 32);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  ScratchDir dir;
  // Faces in GL order +X, -X, +Y, -Y, +Z, -Z by their suffixes.
  const char* suffixes[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  const std::array<uint8_t, 3> colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  for (int i = 0; i < 6; ++i) dir.Write(std::string("sky_") + suffixes[i] + ".tga", SolidTga24(8, colours[i]));
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  textures.s3tc = false;
  SceneRenderer renderer;
  renderer.textureManager = &textures;
  Printed([&] { renderer.Create(kSystemMemory, 1 << 16); });
  InstallShaders(renderer);

  V3dDocument doc;
  doc.endTicks = 48000;
  doc.background = {0.5f, 0.5f, 0.5f};
  doc.environmentMap = dir.File("sky_LF.tga");
  V3dTrack<V3dCameraKey> ahead, aside;
  ahead.keys.push_back(CameraAt({0, 0, 0}, 1.0f));
  aside.keys.push_back(CameraAt({0, 0, 0}, 1.0f));
  aside.keys[0].pose = RotationY(float(M_PI / 2), {0, 0, 0});  // looking along -x
  doc.cameras = {ahead, aside};
  std::vector<uint8_t> bytes = WriteScene(doc);
  Scene scene(&renderer);
  MemoryFile file(bytes);
  std::string log = Printed([&] { ASSERT_TRUE(scene.Load(&file)); });
  ASSERT_NE(log.find("Cube envmap loaded. \n"), std::string::npos) << log;

  struct Case {
    int camera;
    std::array<uint8_t, 3> seen;
  } cases[] = {
      // Looking along -z the view meets the cube's z = 0 face, whose coordinates (1 - 2x, -1,
      // 1 - 2y) pick the -Y face; along -x the x = 0 face, with s = 1: +X.
      {0, colours[3]},
      {1, colours[0]},
  };
  for (const Case& c : cases) {
    scene.SelectCamera(c.camera);
    renderer.SetAspect(1);
    Printed([&] {
      renderer.BeginFrame();
      renderer.Draw(scene, 0);
      renderer.EndFrame();
    });
    std::vector<uint8_t> px = gl.ReadPixels();
    for (int at : {16 * 32 + 16, 2 * 32 + 2, 29 * 32 + 30}) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(px[size_t(at) * 4 + k], c.seen[k]) << "camera " << c.camera << " pixel " << at;
    }
  }
}

}  // namespace
