#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/gl_context.h"

// The platform the GL layer is built on: a compatibility context with ARB programs.
TEST(Platform, OffscreenContextHasArbPrograms) {
  TestGlContext gl(64, 64);
  ASSERT_TRUE(gl.Ok());
  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  ASSERT_NE(ext, nullptr);
  EXPECT_NE(std::strstr(ext, "GL_ARB_fragment_program"), nullptr);
  EXPECT_NE(std::strstr(ext, "GL_ARB_vertex_program"), nullptr);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  auto px = gl.ReadPixels();
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  std::printf("GL_VERSION %s / %s\n", glGetString(GL_VERSION), glGetString(GL_RENDERER));
}
