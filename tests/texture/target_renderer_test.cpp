// Drawing straight into texture targets: a render begun inside another gives the outer target
// back when it ends, the frame buffer keeps what it had, and a target of another size or depth
// is made the size and depth drawn at.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "texture/target_renderer.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

std::vector<uint8_t> ReadTarget(const Texture* t) {
  std::vector<uint8_t> rgb(size_t(t->width) * t->height * 3);
  const GLenum target = TextureTargetOf(t->kind);
  glBindTexture(target, t->glName);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(target, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glBindTexture(target, 0);
  return rgb;
}

void ExpectEvery(const std::vector<uint8_t>& pixels, int channels, std::vector<uint8_t> colour, const char* what) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(pixels[i], colour[i % channels]) << what << ", byte " << i;
  }
}

void Clear(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

TEST(TargetRenderer, NestedRendersGiveTheOuterTargetBackAndLeaveTheFrameBufferAlone) {
  TestGlContext context(64, 48);
  if (!context.Ok() || !glLayerInit()) GTEST_SKIP() << "no GL context";
  TextureManager manager;
  Texture* outer = manager.CreateTarget(32, 32, 32, TEXTYPE_2D, false);
  Texture* inner = manager.CreateTarget(64, 48, 24, TEXTYPE_NXM, false);
  Clear(0, 0, 1);
  {
    TargetRenderer renderer;
    ASSERT_TRUE(renderer.Begin(outer, 64, 48));
    ASSERT_TRUE(renderer.Begin(inner, 64, 48));
    Clear(0, 1, 0);
    renderer.End();
    Clear(1, 0, 0);
    renderer.End();
  }
  EXPECT_EQ(outer->width, 64);
  EXPECT_EQ(outer->height, 48);
  EXPECT_EQ(outer->bitsPerPixel, 24);
  ExpectEvery(ReadTarget(outer), 3, {255, 0, 0}, "outer target");
  ExpectEvery(ReadTarget(inner), 3, {0, 255, 0}, "inner target");
  ExpectEvery(context.ReadPixels(), 4, {0, 0, 255, 255}, "frame buffer");
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
