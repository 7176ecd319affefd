// The vertex array range's flush points under a driver that reads arrays after the draw call
// has returned: Mesa's GL thread queues draws from buffer objects, as a card's DMA would. Once
// a flush point has returned, what the program writes into the memory must not reach a draw
// made before it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"

namespace {

// A context with Mesa's GL thread on, as the player runs.
std::unique_ptr<TestGlContext> QueuingContext() {
  setenv("mesa_glthread", "true", 1);
  auto context = std::make_unique<TestGlContext>(4, 4);
  unsetenv("mesa_glthread");
  return context;
}

}  // namespace

TEST(VertexArrayFlush, WritesAfterAFlushPointDoNotReachEarlierDraws) {
  enum class Point { kFlush, kNewRange, kDisable, kFree };
  const struct {
    Point point;
    const char* name;
  } cases[] = {{Point::kFlush, "flush"}, {Point::kNewRange, "new range"}, {Point::kDisable, "disable"},
               {Point::kFree, "free"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestGlContext> context = QueuingContext();
    if (!context->Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
    constexpr int kFloats = 8 + 16;
    auto* memory = static_cast<float*>(wglAllocateMemoryNV(kFloats * sizeof(float), 0, 0.5f, 1));
    ASSERT_NE(memory, nullptr);
    const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    std::memcpy(memory, corners, sizeof corners);
    float* colours = memory + 8;
    auto fill = [&](float r, float g) {
      for (int i = 0; i < 4; ++i) {
        colours[4 * i] = r;
        colours[4 * i + 1] = g;
        colours[4 * i + 2] = 0;
        colours[4 * i + 3] = 1;
      }
    };
    fill(1, 0);
    glVertexArrayRangeNV(kFloats * sizeof(float), memory);
    glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, memory);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glClear(GL_COLOR_BUFFER_BIT);
    // Many draws queued, so the GL thread is still behind when the program writes.
    for (int i = 0; i < 2000; ++i) glDrawArrays(GL_QUADS, 0, 4);
    switch (c.point) {
      case Point::kFlush: glFlushVertexArrayRangeNV(); break;
      case Point::kNewRange: glVertexArrayRangeNV(0, nullptr); break;
      case Point::kDisable: glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV); break;
      case Point::kFree: break;
    }
    if (c.point == Point::kFree) {
      // Freed memory may be handed out again at once and overwritten (here it usually is the
      // same block); the queued draws must be done with it before.
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      wglFreeMemoryNV(memory);
      auto* again = static_cast<float*>(wglAllocateMemoryNV(kFloats * sizeof(float), 0, 0.5f, 1));
      ASSERT_NE(again, nullptr);
      colours = again + 8;
      fill(0, 1);
      const std::vector<uint8_t> frame = context->ReadPixels();
      EXPECT_EQ(frame[0], 255);
      EXPECT_EQ(frame[1], 0);
      wglFreeMemoryNV(again);
    } else {
      // Red was drawn; green is written for a later draw that never comes.
      fill(0, 1);
      const std::vector<uint8_t> frame = context->ReadPixels();
      EXPECT_EQ(frame[0], 255);
      EXPECT_EQ(frame[1], 0);
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
      wglFreeMemoryNV(memory);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}
