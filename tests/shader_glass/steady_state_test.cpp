// Frames of glass, water and crystal surfaces allocate nothing once the scene is drawn: the
// water steps its ripples and uploads them every frame here (frames 0.1 s apart), the crystal
// runs its vertex state program, and all three set up their passes anew.
#include "platform/gl/gl.h"
#include "shader/glass_shaders.h"
#include "shader/water_simulation.h"
#include "tests/shader_glass/surface_scene.h"
#include "tests/support/allocation_counter.h"

namespace {

class SurfacesSteadyState : public SurfaceScene {};

TEST_F(SurfacesSteadyState, FramesAllocateNothing) {
  const char* suffixes[6] = {"LF", "RT", "UP", "DN", "FR", "BK"};
  for (int i = 0; i < 6; ++i)
    dir_.Write(std::string("sky_") + suffixes[i] + ".tga",
               Tga(8, 8, [i](int, int) { return Bytes({0.1f * float(i), 0.5f, 1 - 0.1f * float(i)}); }));
  V3dMap sky;
  sky.path = dir_.File("sky_LF.tga");
  sky.cube = true;
  V3dMaterial glass, water, crystal;
  glass.name = "pane@glass";
  glass.opacity = 0.5f;
  glass.glassLevel = 0.2f;
  glass.twoSided = true;
  water.name = "lake@water";
  crystal.name = "gem@crystal";
  for (V3dMaterial* m : {&glass, &water, &crystal}) {
    m->present[kMapEnv] = true;
    m->maps[kMapEnv] = sky;
  }
  Show(Planes({glass, water, crystal}, {{0, 0.5f, 0.3f}, {1, 0, 0.6f}, {2, -0.5f, 0.3f}}, {0, 0, 0}));
  const int32_t kinds[3] = {kShaderGlass, kShaderWater, kShaderCrystal};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(scene_->objects[i].shader->kind, kinds[i]);
  for (int frame = 1; frame < 5; ++frame) Draw(0.1f * float(frame));
  ASSERT_TRUE(CounterSeesAllocations());
  int64_t before = AllocationCount();
  for (int frame = 5; frame < 40; ++frame) {
    renderer_.BeginFrame();
    renderer_.Draw(*scene_, 0.1f * float(frame));
    renderer_.EndFrame();
  }
  glFinish();
  EXPECT_EQ(AllocationCount() - before, 0);
  // The frames did step the water.
  EXPECT_FLOAT_EQ(shaders_->water.simulation.lastStep, 3.9f);
}

}  // namespace
