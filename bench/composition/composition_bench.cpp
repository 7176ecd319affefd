// Frame cost of a fixed composition — eight full-screen image layers in mixed blend modes and a
// nested composition — rendered at fixed time steps as capture does, next to the bare cost of
// clearing and swapping the same window, and the load and frame cost of many layers. Every frame
// ends with glFinish: the offscreen driver would otherwise drop work that the next clear covers.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <chrono>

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

// Cost in the number of layers: n copies of one small image layer, each starting a little after
// the one before (so the warm-up has n distinct start times to visit), loaded and prepared as
// the player does, then drawn frame by frame. The load counter is the time from Load to the end
// of the warm-up; the iterations time frames. Both should grow linearly with n. The second
// argument 1 gives every layer two effects, Invert before Brightness / Contrast: the first runs
// as a pass through a texture target, the second in the layer's draw. 2 gives every layer a
// Blur, which keeps its target from frame to frame to read its last picture. The targets
// counter is how many targets the composition made, peak_rss_mb the process's peak resident
// memory (textures live in it with llvmpipe).
void BM_ManyLayers(benchmark::State& state) {
  const int layerCount = int(state.range(0));
  const int64_t effects = state.range(1);
  TestGlContext gl(320, 240);
  if (!gl.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::string layers;
  for (int i = 0; i < layerCount; ++i) {
    if (i) layers += ",";
    layers += R"({"footage": 1, "start": )" + std::to_string(double(i) / layerCount) +
              R"(, "end": 100, "blend": "additive", "streams": {"position": [0.5, 0.5], "anchor": [0.5, 0.5],
                  "scale": [0.1, 0.1], "rotation": [[0, 0], [100, 10]], "opacity": 0.5})";
    if (effects == 1) {
      layers += R"(, "effects": [{"kind": "invert", "streams": {"keep": 0}},
                                 {"kind": "brightness_contrast", "streams": {"brightness": 0.2}}])";
    } else if (effects == 2) {
      layers += R"(, "effects": [{"kind": "blur", "streams": {"amount": 0.2}}])";
    }
    layers += "}";
  }
  const std::string json = R"({"preload": [{"id": 1, "file": ")" + bench_case::WriteImage() +
                           R"("}], "composition": {"end": 100, "layers": [)" + layers + "]}}";
  BenchComposition bench(320, 240);
  const auto start = std::chrono::steady_clock::now();
  if (!bench.Load(json)) {
    state.SkipWithError("composition did not load");
    return;
  }
  Composition& composition = bench.composition;
  composition.WarmUp();
  glFinish();
  state.counters["load_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The first played frame is not timed: a frame after it reads the pictures it kept, as every
  // later one does, however few iterations the timing takes.
  int frame = 0;
  composition.Render(composition.MapTime(1.0f + float(frame++) / 50.0f));
  glFinish();
  for (auto _ : state) {
    composition.Render(composition.MapTime(1.0f + float(frame++) / 50.0f));
    glFinish();
  }
  state.counters["targets"] = double(composition.targets.Count());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_ClearAndSwap)->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Composition)->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyLayers)
    ->ArgsProduct({{10, 100, 1000, 3000}, {0, 1, 2}})
    ->ArgNames({"layers", "effects"})
    ->Unit(benchmark::kMillisecond);
