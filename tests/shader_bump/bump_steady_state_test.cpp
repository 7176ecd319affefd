// Steady-state frames of bump-mapped objects allocate nothing: a composition showing a turning
// cube of each bump kind under two lights (so the additive passes run too) renders frame after
// frame once its warm-up has drawn every layer. Driver allocations go through malloc and are
// not counted; what is checked is the player's own code.
#include <gtest/gtest.h>

#include "composition/composition.h"
#include "footage/scene_host.h"
#include "platform/gl/gl.h"
#include "tests/composition/composition_fixture.h"
#include "tests/scene_render/scene_composition.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

TEST(BumpSteadyState, FramesAllocateNothing) {
  TestGlContext gl(96, 64);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  ScratchDir dir;
  dir.Write("base.tga", Tga(8, 8, [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x * 30), uint8_t(y * 30), 90, 255}; }));
  dir.Write("height.tga", Tga(8, 8, [](int x, int y) { uint8_t h = uint8_t((x ^ y) * 30); return std::array<uint8_t, 4>{h, h, h, 255}; }));

  V3dDocument doc;
  doc.endTicks = 10 * 4800;
  doc.meshes.push_back(Cube());
  V3dMaterial bump;
  bump.name = "bump";
  bump.present[0] = bump.present[3] = true;
  bump.maps[0].path = dir.File("base.tga");
  bump.maps[3].path = dir.File("height.tga");
  V3dMaterial detailed = bump;
  detailed.name = "detailed";
  detailed.present[1] = true;
  detailed.maps[1].path = dir.File("base.tga");
  doc.materials = {bump, detailed};
  V3dTrack<V3dCameraKey> camera;
  camera.keys.push_back(CameraAt({0, 0, 10}, 1.0f));
  doc.cameras.push_back(camera);
  AddSideLights(doc);
  for (int i = 0; i < 2; ++i) {
    V3dTrack<V3dObjectKey> object;
    object.name = "o" + std::to_string(i);
    V3dObjectKey a;
    a.kind = kKeyTopology;
    a.mesh = 0;
    a.materialIndex = uint16_t(i);
    a.transform = RotationY(0, {float(3 * i) - 1.5f, 0, 0});
    V3dObjectKey b = a;
    b.kind = kKeyPose;
    b.ticks = 10 * 4800;
    b.transform = RotationY(2, {float(3 * i) - 1.5f, 0, 0});
    object.keys = {a, b};
    doc.objects.push_back(object);
  }
  std::string path = SceneComposition(dir, doc);
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  FixedFrameSize window(96, 64);
  SceneHost scenes;
  Composition composition;
  composition.Attach(&textures, &window, &files, &scenes);
  std::string log = Printed([&] {
    ASSERT_TRUE(composition.Load(path.c_str(), true));
    composition.PrebuildTargets(10);
    composition.WarmUp();
    for (int frame = 0; frame < 5; ++frame) composition.Render(float(frame) * 0.1f);
  });
  ASSERT_NE(log.find("gf3 bump mapped.\n"), std::string::npos) << log;
  ASSERT_NE(log.find("gf3 dbm (no specular).\n"), std::string::npos) << log;
  // The counter itself must see an allocation, or a zero below would prove nothing.
  ASSERT_TRUE(CounterSeesAllocations());
  int64_t before = AllocationCount();
  for (int frame = 5; frame < 60; ++frame) composition.Render(float(frame) * 0.1f);
  glFinish();
  EXPECT_EQ(AllocationCount() - before, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
