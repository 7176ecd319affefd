// The vertex buffer: where it lives, how spans are placed in 32-byte steps, reused while their
// data stays, and all invalidated when one no longer fits.
#include <gtest/gtest.h>

#include "platform/gl/gl.h"
#include "scene/scene_renderer.h"
#include "tests/composition/composition_fixture.h"
#include "tests/support/gl_context.h"

namespace {

// Each test gets its own 16x16 GL context. As a fixture member it outlives the SceneRenderer
// locals of the test body, so a renderer is destroyed while the context still exists.
class VertexMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl_.Ok());
    ASSERT_TRUE(glLayerInit());
  }
  TestGlContext gl_{16, 16};
};

TEST_F(VertexMemoryTest, VideoMemoryWhenTheRangeExistsElseSystemMemory) {
  SceneRenderer video;
  EXPECT_EQ(Printed([&] { EXPECT_TRUE(video.Create(kVideoMemory, 0x800000)); }),
            "Allocated vertex buffer in video memory (8mb).\n");
  EXPECT_TRUE(video.varActive);
  video.BeginFrame();
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
  video.EndFrame();
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
  video.Destroy();

  // The missing extension is simulated by nulling the global entry point. It is put back before
  // the results are checked, so later tests find it intact.
  auto allocate = wglAllocateMemoryNV;
  wglAllocateMemoryNV = nullptr;
  SceneRenderer system;
  std::string log = Printed([&] { EXPECT_TRUE(system.Create(kVideoMemory, 0x800000)); });
  wglAllocateMemoryNV = allocate;
  EXPECT_EQ(log,
            "NV Vertex Array Range not available. Forcing sys mem vertex buffer.\n"
            "Allocated vertex buffer in system memory (8mb).\n");
  EXPECT_FALSE(system.varActive);
  EXPECT_EQ(system.memoryType, kSystemMemory);
  EXPECT_NE(system.memoryBase, nullptr);
}

TEST_F(VertexMemoryTest, SpansTakeTheirSizePlusOneToThirtyTwoBytesInSteps) {
  // The advance is (size + 32) rounded down to a multiple of 32: 95 gives 127, so 96, while 96
  // gives 128. A size already on a step still gains a whole step.
  struct Case {
    int32_t size, advance;
  } cases[] = {{100, 128}, {96, 128}, {95, 96}, {1, 32}, {31, 32}, {32, 64}};
  for (const Case& c : cases) {
    SceneRenderer r;
    Printed([&] { r.Create(kSystemMemory, 4096); });
    int32_t first = r.AllocateSpan(c.size), second = r.AllocateSpan(8);
    EXPECT_EQ(r.PlaceSpan(first), r.memoryBase);
    EXPECT_EQ(r.fillOffset, c.advance) << c.size;
    EXPECT_EQ(r.PlaceSpan(second), r.memoryBase + c.advance) << c.size;
  }
}

TEST_F(VertexMemoryTest, DrawnSpanKeepsItsPlaceUntilAFlushEmptiesTheBuffer) {
  SceneRenderer r;
  Printed([&] { r.Create(kSystemMemory, 1024); });
  // a takes 416 bytes and b another 416, so the fill stands at 832. c needs 200 more, which ends
  // at 1032, past the 1024 available. After the flush c sits at 0 and b lands at 224 instead of
  // 416.
  int32_t a = r.AllocateSpan(400), b = r.AllocateSpan(400), c = r.AllocateSpan(200);
  r.BeginFrame();
  uint8_t* at = r.PlaceSpan(a);
  EXPECT_FALSE(r.IsValid(a));  // placed, not yet drawn
  r.MarkDrawn(a);
  uint8_t* bt = r.PlaceSpan(b);
  r.MarkDrawn(b);
  r.EndFrame();
  r.BeginFrame();
  EXPECT_TRUE(r.IsValid(a));
  EXPECT_EQ(r.PlaceSpan(a), at);  // the data is still there
  r.MarkDrawn(a);
  // c does not fit behind b: everything goes, drawn spans of this frame included.
  std::string log = Printed([&] { EXPECT_EQ(r.PlaceSpan(c), r.memoryBase); });
  EXPECT_EQ(log, "*** Flushing all buffers (framecode 2)\n");
  EXPECT_FALSE(r.IsValid(a));
  EXPECT_FALSE(r.IsValid(b));
  EXPECT_NE(r.PlaceSpan(b), bt);  // written anew, behind c
  r.EndFrame();
}

TEST_F(VertexMemoryTest, FrameCounterWrapsAfter65535) {
  SceneRenderer r;
  Printed([&] { r.Create(kSystemMemory, 64); });
  r.frameCounter = 65534;
  r.BeginFrame();
  EXPECT_EQ(r.frameCounter, 65535);
  r.BeginFrame();
  EXPECT_EQ(r.frameCounter, 0);
}

TEST_F(VertexMemoryTest, SpanBeyondTheBufferOrTheHandlesIsFatal) {
  EXPECT_EXIT(
      {
        SceneRenderer r;
        r.Create(kSystemMemory, 4096);
        r.AllocateSpan(4097);
      },
      testing::ExitedWithCode(1), "");
  // The 9999 handles add up to far more than 4096 bytes, so AllocateSpan reserves no room; only
  // PlaceSpan does. The text on stderr proves that the exit came from the 10000th call and not
  // from an earlier one.
  EXPECT_EXIT(
      {
        SceneRenderer r;
        r.Create(kSystemMemory, 4096);
        for (int i = 0; i < 9999; ++i) r.AllocateSpan(16);
        std::fprintf(stderr, "9999 handles\n");
        r.AllocateSpan(16);
      },
      testing::ExitedWithCode(1), "9999 handles");
}

}  // namespace
