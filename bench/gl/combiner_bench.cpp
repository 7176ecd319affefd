// Cost of drawing with register combiners on: the layer's work before a draw when the state's
// program is cached, whole frames of small draws with and without combiners (every frame ends
// with glFinish, or llvmpipe's numbers mean nothing), and the generate + compile cost of a
// state seen for the first time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/gl/fragment_program_cache.h"
#include "platform/gl/gl.h"
#include "platform/gl/layer_state.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kDrawsPerFrame = 200;

TestGlContext& Context() {
  static std::unique_ptr<TestGlContext> context = [] {
    auto c = std::make_unique<TestGlContext>(64, 64);
    if (!c->Ok() || !glLayerInit()) {
      std::fprintf(stderr, "Error: no GL context for the benchmark\n");
      std::exit(1);
    }
    return c;
  }();
  return *context;
}

GLuint Texture() {
  static GLuint name = [] {
    GLuint t = 0;
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    return t;
  }();
  return name;
}

// A two-stage set-up of the kind the layer shaders use: texture times lit colour, a constant
// blend, per-stage constants.
void SetUpCombiners() {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glEnable(GL_PER_STAGE_CONSTANTS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_C_NV, GL_SPARE0_NV, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  const float c0[4] = {0.5f, 0.6f, 0.7f, 1}, c1[4] = {0.1f, 0.2f, 0.3f, 1};
  glCombinerStageParameterfvNV(GL_COMBINER1_NV, GL_CONSTANT_COLOR0_NV, c0);
  glCombinerStageParameterfvNV(GL_COMBINER1_NV, GL_CONSTANT_COLOR1_NV, c1);
}

void DrawSmallQuad(int i) {
  float x = float(i % 16) / 8.0f - 1.0f, y = float(i / 16 % 16) / 8.0f - 1.0f;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x, y);
  glTexCoord2f(1, 0);
  glVertex2f(x + 0.1f, y);
  glTexCoord2f(1, 1);
  glVertex2f(x + 0.1f, y + 0.1f);
  glTexCoord2f(0, 1);
  glVertex2f(x, y + 0.1f);
  glEnd();
}

void Frames(benchmark::State& state, bool combiners) {
  Context();
  glActiveTextureARB(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, Texture());
  glEnable(GL_TEXTURE_2D);
  if (combiners) SetUpCombiners();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < kDrawsPerFrame; ++i) DrawSmallQuad(i);
    glFinish();
  }
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_PER_STAGE_CONSTANTS_NV);
  glDisable(GL_TEXTURE_2D);
  state.SetItemsProcessed(state.iterations() * kDrawsPerFrame);
}

void BM_FrameOfPlainDraws(benchmark::State& state) { Frames(state, false); }
void BM_FrameOfCombinerDraws(benchmark::State& state) { Frames(state, true); }

// What the layer adds to each draw on a cache hit, without the draw itself.
void BM_BeforeDrawCacheHit(benchmark::State& state) {
  Context();
  SetUpCombiners();
  FragmentProgramBeforeDraw();
  for (auto _ : state) FragmentProgramBeforeDraw();
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_PER_STAGE_CONSTANTS_NV);
}

// A state not seen before: key, text, glProgramStringARB and the first draw, finished.
void BM_CacheMissGenerateAndCompile(benchmark::State& state) {
  Context();
  static const GLenum mappings[8] = {
      GL_UNSIGNED_IDENTITY_NV, GL_UNSIGNED_INVERT_NV, GL_EXPAND_NORMAL_NV, GL_EXPAND_NEGATE_NV,
      GL_HALF_BIAS_NORMAL_NV,  GL_HALF_BIAS_NEGATE_NV, GL_SIGNED_IDENTITY_NV, GL_SIGNED_NEGATE_NV};
  glEnable(GL_REGISTER_COMBINERS_NV);
  int variant = 0;
  for (auto _ : state) {
    // Every iteration a combination of mappings not used before (8^4 of them).
    int v = variant++;
    for (int var = 0; var < 4; ++var, v /= 8)
      glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV + var, GL_TEXTURE0,
                        mappings[v % 8], GL_RGB);
    DrawSmallQuad(0);
    glFinish();
  }
  glDisable(GL_REGISTER_COMBINERS_NV);
  state.counters["compiled"] = FragmentProgramCompileCount();
}

// Key and text alone, without the driver.
void BM_GenerateProgramText(benchmark::State& state) {
  Context();
  SetUpCombiners();
  ProgramKey key;
  MakeProgramKey(CurrentLayerState(), 0, key, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(FragmentProgramText(key));
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_PER_STAGE_CONSTANTS_NV);
}

BENCHMARK(BM_FrameOfPlainDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfCombinerDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BeforeDrawCacheHit);
BENCHMARK(BM_GenerateProgramText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheMissGenerateAndCompile)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
