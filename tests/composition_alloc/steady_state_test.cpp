// Steady-state frames allocate nothing: every operator new of the process is counted while a
// composition with nested compositions, image layers, every blend mode and keyframed streams
// renders frame after frame. (Driver allocations go through malloc and are not counted; what is
// checked is the player's own code.)
#include <gtest/gtest.h>

#include "composition/composition.h"
#include "platform/gl/gl.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

TEST(SteadyState, FramesAllocateNothing) {
  TestGlContext gl(96, 72);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  ScratchDir dir;
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 16, 0, 32, 8};
  for (int i = 0; i < 24 * 16; ++i) tga.insert(tga.end(), {uint8_t(i), uint8_t(3 * i), 200, 180});
  dir.Write("a.tga", tga);
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  FixedFrameSize window(96, 72);
  std::string layers;
  const char* modes[] = {"normal", "additive", "multiply", "subtractive", "screen", "previous"};
  for (const char* mode : modes) {
    layers += R"({"footage": 1, "start": 0, "end": 10, "blend": ")" + std::string(mode) +
              R"(", "streams": {"position": [[0, 0, 1], [10, 0.2, 0.8]], "rotation": [[0, 0], [10, 3]],
                 "scale": [[0, 1, 1], [10, 0.5, 0.5]], "opacity": [[0, 1], [10, 0.3]]}},)";
  }
  std::string nested = R"({"start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1},
      "composition": {"end": 10, "uid": 9, "layers": [
        {"type": "solid", "start": 0, "end": 10, "color": [10, 200, 30, 255], "blend": "screen",
         "streams": {"position": [0, 1], "scale": [[0, 1, 1], [10, 0.1, 0.1]], "opacity": 1}},
        {"footage": 1, "start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})";
  std::string path = CompileComposition(
      dir, "s.vae",
      R"({"preload": [{"id": 1, "file": ")" + dir.File("a.tga") + R"("}],
          "composition": {"end": 10, "layers": [)" + layers + nested + "," + nested + "]}}");
  Composition composition;
  composition.Attach(&textures, &window, &files, nullptr);
  Printed([&] {
    ASSERT_TRUE(composition.Load(path.c_str(), true));
    composition.PrebuildTargets(10);
    for (int frame = 0; frame < 5; ++frame) composition.Render(float(frame) * 0.1f);
  });
  // The counter itself must see an allocation, or a zero below would prove nothing.
  int64_t probe = AllocationCount();
  void* volatile probed = ::operator new(16);
  ::operator delete(probed);
  ASSERT_GT(AllocationCount(), probe);
  int64_t before = AllocationCount();
  for (int frame = 5; frame < 60; ++frame) composition.Render(float(frame) * 0.1f);
  glFinish();
  EXPECT_EQ(AllocationCount() - before, 0);
}
