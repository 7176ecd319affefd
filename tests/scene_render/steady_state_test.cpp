// Steady-state scene frames allocate nothing: every operator new of the process is counted while
// a composition showing an animated scene (vertex blending, transform keys, textured and
// untextured materials, a translucent one in two passes) renders frame after frame. Driver
// allocations go through malloc and are not counted; what is checked is the player's own code.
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

TEST(SceneSteadyState, FramesAllocateNothing) {
  TestGlContext gl(96, 64);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  ScratchDir dir;
  dir.Write("t.tga", Tga(8, 8, [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x * 30), uint8_t(y * 30), 90, uint8_t(x < 4 ? 255 : 100)}; }));

  V3dDocument doc;
  doc.endTicks = 10 * 4800;
  doc.meshes.push_back(Cube());
  V3dMesh squashed = Cube(1.5f);
  doc.meshes.push_back(squashed);
  V3dMaterial plain;
  plain.name = "plain";
  V3dMaterial textured;
  textured.name = "textured";
  textured.present[0] = true;
  textured.maps[0].path = dir.File("t.tga");
  V3dMaterial translucent = textured;
  translucent.name = "translucent";
  translucent.present[6] = true;
  translucent.maps[6].path = dir.File("t.tga");
  doc.materials = {plain, textured, translucent};
  V3dTrack<V3dCameraKey> camera;
  camera.keys.push_back(CameraAt({0, 0, 12}, 1.0f));
  V3dCameraKey later = CameraAt({1, 1, 10}, 1.1f);
  later.ticks = 10 * 4800;
  camera.keys.push_back(later);
  doc.cameras.push_back(camera);
  V3dTrack<V3dLightKey> light;
  light.keys.resize(1);
  light.keys[0].position = {4, 4, 8};
  doc.lights.push_back(light);
  for (int i = 0; i < 3; ++i) {
    V3dTrack<V3dObjectKey> object;
    object.name = "o" + std::to_string(i);
    V3dObjectKey a;
    a.kind = kKeyTopology;
    a.mesh = 0;
    a.materialIndex = uint16_t(i);
    a.transform = RotationY(0, {float(3 * i - 3), 0, 0});
    V3dObjectKey b = a;
    b.kind = kKeyVertices;
    b.ticks = 10 * 4800;
    b.mesh = 1;
    b.transform = RotationY(2, {float(3 * i - 3), 1, 0});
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
  Printed([&] {
    ASSERT_TRUE(composition.Load(path.c_str(), true));
    composition.PrebuildTargets(10);
    composition.WarmUp();
    for (int frame = 0; frame < 5; ++frame) composition.Render(float(frame) * 0.1f);
  });
  // The counter itself must see an allocation, or a zero below would prove nothing.
  ASSERT_TRUE(CounterSeesAllocations());
  int64_t before = AllocationCount();
  for (int frame = 5; frame < 60; ++frame) composition.Render(float(frame) * 0.1f);
  glFinish();
  EXPECT_EQ(AllocationCount() - before, 0);
}
