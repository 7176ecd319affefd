// Steady-state drawing through the layer allocates nothing: with the program cached, a draw
// with combiners or texture shaders on must not reach the heap.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/gl/gl_layer_fixture.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using DrawAllocation = GlLayerTest;

TEST_F(DrawAllocation, CachedDrawsDoNotAllocate) {
  MakeTexture2D(0, {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}});
  glEnable(GL_REGISTER_COMBINERS_NV);
  glEnable(GL_PER_STAGE_CONSTANTS_NV);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0,
                    GL_EXPAND_NORMAL_NV, GL_RGB);
  const Rgba white = {1, 1, 1, 1}, black = {0, 0, 0, 0};
  DrawQuad(white, black);  // compiles
  glEnable(GL_TEXTURE_SHADER_NV);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_TEXTURE_2D);
  DrawQuad(white, black);
  glFinish();
  auto round = [] {
    for (int i = 0; i < 50; ++i) {
      const float c[4] = {float(i) / 50.0f, 0, 0, 1};
      glCombinerStageParameterfvNV(GL_COMBINER0_NV, GL_CONSTANT_COLOR0_NV, c);
      i % 2 ? glEnable(GL_TEXTURE_SHADER_NV) : glDisable(GL_TEXTURE_SHADER_NV);
      glBegin(GL_TRIANGLES);
      glVertex2f(0, 0);
      glVertex2f(1, 0);
      glVertex2f(0, 1);
      glEnd();
    }
    glFinish();
  };
  // The driver builds its own variants on the first draws of each state; the layer's share
  // is what a repeated round of the same draws allocates.
  round();
  round();
  long before = gAllocations;
  round();
  long during = gAllocations - before;
  glDisable(GL_TEXTURE_SHADER_NV);
  glDisable(GL_PER_STAGE_CONSTANTS_NV);
  glDisable(GL_REGISTER_COMBINERS_NV);
  EXPECT_EQ(during, 0);
}

}  // namespace
