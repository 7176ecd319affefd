// Steady-state frames allocate nothing: every operator new of the process is counted while a
// composition renders frame after frame: one with nested compositions, image layers, every blend
// mode and keyframed streams, and one with every effect kind on images, solids and a video.
// (Driver and decoder allocations go through malloc and are not counted; what is checked is the
// player's own code.)
#include <gtest/gtest.h>

#include "composition/composition.h"
#include "composition/layer.h"
#include "footage/footage.h"
#include "platform/gl/gl.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"

namespace {

// Renders frames 0 - 4 to settle the composition, then counts the operator new calls of frames
// 5 - 59 (times 0.1 s apart).
int64_t SteadyFrameAllocations(Composition& composition) {
  Printed([&] {
    for (int frame = 0; frame < 5; ++frame) composition.Render(float(frame) * 0.1f);
  });
  // The counter itself must see an allocation, or a zero below would prove nothing.
  EXPECT_TRUE(CounterSeesAllocations());
  int64_t before = AllocationCount();
  for (int frame = 5; frame < 60; ++frame) composition.Render(float(frame) * 0.1f);
  glFinish();
  return AllocationCount() - before;
}

std::vector<uint8_t> SmallTga() {
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 16, 0, 32, 8};
  for (int i = 0; i < 24 * 16; ++i) tga.insert(tga.end(), {uint8_t(i), uint8_t(3 * i), 200, 180});
  return tga;
}

// A GL context of the window's size, a scratch folder holding a.tga, and the file system,
// textures and window a composition is attached to.
class SteadyState : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.Ok());
    ASSERT_TRUE(glLayerInit());
    dir.Write("a.tga", SmallTga());
    files.Init(nullptr, 0);
    textures.fileSystem = &files;
  }

  TestGlContext gl{96, 72};
  ScratchDir dir;
  FileSystem files;
  TextureManager textures;
  FixedFrameSize window{96, 72};
};

}  // namespace

TEST_F(SteadyState, FramesAllocateNothing) {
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
  });
  EXPECT_EQ(SteadyFrameAllocations(composition), 0);
}

TEST_F(SteadyState, FramesWithEffectsAndVideoAllocateNothing) {
  // Every effect kind, animated so none is off; passes (glow, blur after another effect, twirl
  // before glow), draw-time effects, the grid and the feedback of blur, on an image, a solid
  // and a video each.
  const char* effects[] = {
      R"([{"kind": "blur", "streams": {"amount": [[0, 0.05], [10, 0.3]]}}])",
      R"([{"kind": "noise", "streams": {"amount": [[0, 0.2], [10, 0.6]]}}])",
      R"([{"kind": "brightness_contrast", "streams": {"brightness": [[0, 0.2], [10, -0.2]], "contrast": 0.3}}])",
      R"([{"kind": "invert", "streams": {"keep": [[0, 0], [10, 0.7]]}}])",
      R"([{"kind": "twirl", "streams": {"angle": [[0, 1], [10, 6]], "radius": 0.1, "center": [0.5, 0.5]}}])",
      R"([{"kind": "glow"}])",
      R"([{"kind": "twirl", "streams": {"angle": [[0, 1], [10, 6]], "radius": 0.1}}, {"kind": "glow"}])",
      R"([{"kind": "invert", "streams": {"keep": [[0, 0], [10, 0.5]]}}, {"kind": "blur", "streams": {"amount": [[0, 0.1], [10, 0.2]]}}])"};
  const char* sources[] = {R"("footage": 1)", R"("footage": 2)", R"("type": "solid", "color": [200, 80, 30, 255])"};
  std::string layers;
  for (const char* source : sources) {
    for (const char* chain : effects) {
      layers += "{" + std::string(source) + R"(, "start": 0, "end": 10, "width": 0.3, "height": 0.3, "blend": "screen",
          "streams": {"position": [[0, 0.1, 0.5], [10, 0.6, 0.9]], "scale": [1, 1], "opacity": 1}, "effects": )" +
                chain + "},";
    }
  }
  layers += R"({"footage": 2, "start": 0, "end": 10, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}})";
  const std::string video = std::string(VAE_SOURCE_DIR) + "/tests/gallery/fixtures/frames_64x48.avi";
  std::string path = CompileComposition(
      dir, "e.vae",
      R"({"preload": [{"id": 1, "file": ")" + dir.File("a.tga") + R"("}, {"id": 2, "file": ")" + video + R"("}],
          "composition": {"end": 10, "layers": [)" + layers + "]}}");
  Composition composition;
  composition.Attach(&textures, &window, &files, nullptr);
  Printed([&] {
    ASSERT_TRUE(composition.Load(path.c_str(), true));
    composition.PrebuildTargets(10);
  });
  // The video is there to be drawn: its layer is valid and a frame decodes.
  Layer* videoLayer = composition.layers[composition.layers.Count() - 1];
  ASSERT_TRUE(videoLayer->valid && videoLayer->footage && videoLayer->footage->Kind() == kFootageVideo);
  const uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0, bits = 0;
  videoLayer->footage->GetFrame(0, 0.5f, &pixels, &w, &h, &bits);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(SteadyFrameAllocations(composition), 0);
}
