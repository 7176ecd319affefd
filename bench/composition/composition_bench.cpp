// Frame cost of a fixed composition — eight full-screen image layers in mixed blend modes and a
// nested composition — rendered at fixed time steps as capture does, next to the bare cost of
// clearing and swapping the same window. Every frame ends with glFinish: the offscreen driver
// would otherwise drop work that the next clear covers.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include "bench/support/composition_case.h"
#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"

namespace {

void BM_Composition(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  TestGlContext gl(w, h);
  if (!gl.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  BenchComposition bench(w, h);
  if (!bench.Load()) {
    state.SkipWithError("composition did not load");
    return;
  }
  Composition& composition = bench.composition;
  int frame = 0;
  for (auto _ : state) {
    composition.Render(composition.MapTime(float(frame++) / 50.0f));
    glFinish();
  }
}

void BM_ClearAndSwap(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  TestGlContext gl(w, h);
  if (!gl.Ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
    glFinish();
  }
}

}  // namespace

BENCHMARK(BM_ClearAndSwap)->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Composition)->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMillisecond);
