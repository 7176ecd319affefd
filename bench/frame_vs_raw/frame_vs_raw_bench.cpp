// A composition frame against a raw-GL replay of the fewest passes that make the same picture,
// both in one window of one process, frame for frame in turn: the ratio (project / raw, one
// line `ratio <case> <x>` per case at the end) is the extra cost of the project's way of drawing.
// Before timing, both pictures are read back and compared; a case whose pictures differ reports an
// error instead of a ratio. Every frame ends with glFinish: the offscreen driver would otherwise
// drop work that the next clear covers. The rasteriser's thread count is llvmpipe's own
// (LP_NUM_THREADS).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_vs_raw/raw_replay.h"
#include "bench/support/composition_case.h"
#include "composition/layer.h"
#include "composition/layer_geometry.h"
#include "footage/footage.h"
#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "texture/texture.h"

namespace {

constexpr float kMinimumOpacity = 2.0f / 255.0f;
// Channel difference allowed between the two pictures: the project rounds the nested picture
// through its own intermediate steps.
constexpr int kTolerance = 2;
constexpr float kCheckTime = 1.3f;

// The quads a composition draws at time t, taken from its layers as the renderer places them.
// False for what the replay does not cover (effects, footage other than images, non-2D textures,
// more than one level of nesting). frame receives the nested composition's quads; null inside it.
bool CollectQuads(Composition& composition, float t, RawQuad* quads, int* count, RawFrame* frame) {
  *count = 0;
  for (int32_t i = composition.layers.Count() - 1; i >= 0; --i) {
    Layer* layer = composition.layers[i];
    if (!layer->valid || !(layer->start <= t && t < layer->end)) continue;
    layer->Update(t);
    if (layer->opacity < kMinimumOpacity || layer->scaleX == 0 || layer->scaleY == 0) continue;
    if (layer->effects.Count() > 0 || *count == kMaxRawQuads) return false;
    RawQuad& q = quads[(*count)++];
    const float unit[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c) {
      Corner p = TransformCorner(*layer, unit[c][0], unit[c][1]);
      q.corners[c][0] = p.x;
      q.corners[c][1] = p.y;
    }
    q.s = q.t = 1;
    q.opacity = layer->opacity;
    q.blend = layer->blendMode;
    if (layer->type == kLayerFootage && layer->footage->Kind() == kFootageImage) {
      Texture* texture = layer->footage->GetTexture(t, layer->localTime);
      if (!texture || texture->kind != TEXTYPE_2D || texture->glName == kNoGlName) return false;
      q.texture = texture->glName;
    } else if (layer->type == kLayerComposition && frame && frame->nestedCount == 0) {
      q.texture = 0;
      if (!CollectQuads(*layer->composition, layer->localTime, frame->nested, &frame->nestedCount, nullptr)) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

bool CollectFrame(Composition& composition, float t, RawFrame* frame) {
  frame->nestedCount = 0;
  return CollectQuads(composition, t, frame->layers, &frame->layerCount, frame);
}

struct Case {
  Case(int w, int h) : gl(w, h), project(w, h) {}
  TestGlContext gl;
  BenchComposition project;
  RawReplay raw;
  RawFrame frame;
  std::string error;
};

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

std::unique_ptr<Case> BuildCase(int w, int h) {
  auto c = std::make_unique<Case>(w, h);
  if (!c->gl.Ok() || !glLayerInit()) {
    c->error = "no GL context";
    return c;
  }
  if (!c->project.Load()) {
    c->error = "composition did not load";
    return c;
  }
  if (!c->raw.Init(w, h)) {
    c->error = "raw replay set-up failed";
    return c;
  }
  Composition& composition = c->project.composition;
  float t = composition.MapTime(kCheckTime);
  composition.Render(t);
  std::vector<uint8_t> project = c->gl.ReadPixels();
  if (!CollectFrame(composition, t, &c->frame)) {
    c->error = "composition not replayable";
    return c;
  }
  c->raw.Draw(c->frame);
  std::vector<uint8_t> raw = c->gl.ReadPixels();
  int difference = MaxDifference(project, raw);
  std::printf("picture %dx%d: largest channel difference project/raw %d\n", w, h, difference);
  if (difference > kTolerance) c->error = "the raw replay's picture differs from the project's";
  return c;
}

// One case at a time: a case asked for replaces the previous one, whose context is released.
Case& CaseFor(int w, int h) {
  static std::unique_ptr<Case> current;
  if (!current || current->gl.Width() != w || current->gl.Height() != h) {
    current.reset();
    current = BuildCase(w, h);
  }
  current->gl.MakeCurrent();
  return *current;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::map<std::string, double>& Ratios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

// Each iteration draws one project frame and one raw frame of the same time, each finished
// and timed on its own: the two meet the same load on a shared machine, and the medians of
// their times set the case's ratio.
void BM_ProjectAndRaw(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  Case& c = CaseFor(w, h);
  if (!c.error.empty()) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  Composition& composition = c.project.composition;
  std::vector<double> project, raw;
  int frame = 0;
  for (auto _ : state) {
    float t = composition.MapTime(float(frame++) / 50.0f);
    auto start = std::chrono::steady_clock::now();
    composition.Render(t);
    glFinish();
    auto middle = std::chrono::steady_clock::now();
    CollectFrame(composition, t, &c.frame);
    c.raw.Draw(c.frame);
    glFinish();
    auto end = std::chrono::steady_clock::now();
    project.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    raw.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  double p = Median(project), r = Median(raw);
  state.counters["project_ms"] = p;
  state.counters["raw_ms"] = r;
  if (r > 0) Ratios()["composition_" + std::to_string(w) + "x" + std::to_string(h)] = p / r;
}

}  // namespace

BENCHMARK(BM_ProjectAndRaw)->Args({640, 480})->Args({1280, 1024})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, ratio] : Ratios()) std::printf("ratio %s %.3f\n", name.c_str(), ratio);
  return 0;
}
