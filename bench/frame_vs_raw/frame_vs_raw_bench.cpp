// A composition frame against a raw-GL replay of the fewest passes that make the same picture,
// both in one window of one process, frame for frame in turn: the ratio (project / raw, one
// line `ratio <case> <x>` per case at the end) is the extra cost of the project's way of drawing.
// The cases: the composition bench's own; a full-screen video over a solid; and the showcase's
// heaviest sections made of pictures, with its own pictures and video (built by the
// showcase_demo target): the blend modes (4 - 12 s: the title, six labels and six discs over six
// backdrops), the video and images (24 - 30 s: title, labels, six pictures and the video on a
// solid; once more without the video) and the nested compositions (30 - 36 s: title, labels and
// four nested compositions of four layers each, shown at their own time mappings, on a solid).
// The last two are taken from showcase.json itself, the layers that lie within the section.
// Before timing, both pictures are read back and compared; a case whose pictures differ reports an
// error instead of a ratio. Every frame ends with glFinish: the offscreen driver would otherwise
// drop work that the next clear covers. The rasteriser's thread count is llvmpipe's own
// (LP_NUM_THREADS). A video is decoded for the replay by a decoder of its own on the same file,
// so both sides pay for decoding, uploading and drawing it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/frame_vs_raw/raw_replay.h"
#include "bench/support/composition_case.h"
#include "bench/support/ratio_report.h"
#include "composition/layer.h"
#include "composition/layer_geometry.h"
#include "footage/footage.h"
#include "footage/video_footage.h"
#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "texture/texture.h"
#include "tools/vaec/vae_document.h"

namespace {

constexpr float kMinimumOpacity = 2.0f / 255.0f;
// Channel difference allowed between the two pictures: the project rounds the nested picture
// through its own intermediate steps.
constexpr int kTolerance = 2;
// The footage id of the video in showcase.json.
constexpr int kShowcaseVideoId = 2;

// A composition, the time its pictures are compared at and the name its ratio is printed under.
struct CaseSource {
  const char* name;
  float checkTime;
  std::string (*json)(std::string* error);
  bool video = false;  // shows the showcase's video
};

std::string CompositionCase(std::string*) { return bench_case::CompositionJson(bench_case::WriteImage()); }

// The folder of the showcase's generated pictures, with its trailing slash; empty, with an error,
// when the showcase is not built.
std::string ShowcaseGfx(std::string* error) {
  const std::string gfx = std::string(VAE_SHOWCASE_MEDIA) + "/gfx/";
  if (!std::filesystem::exists(gfx + "orb.png")) *error = "the showcase's pictures are not built (target showcase_demo)";
  return error->empty() ? gfx : std::string();
}

std::string ShowcaseVideo(std::string* error) {
  const std::string video = std::string(VAE_SHOWCASE_OUT) + "/showcase.avi";
  if (!std::filesystem::exists(video)) *error = "the showcase's video is not built (target showcase_demo)";
  return error->empty() ? video : std::string();
}

// The layers of showcase.json that lie within [start, end] (the flash and the music, which span
// the whole demo, fall outside), with the footage they show, read from where the build left it.
std::string ShowcaseSection(float start, float end, bool withVideo, std::string* error) {
  const std::string gfx = ShowcaseGfx(error);
  const std::string video = error->empty() ? ShowcaseVideo(error) : std::string();
  if (!error->empty()) return {};
  std::ifstream in(VAE_SHOWCASE_JSON);
  nlohmann::ordered_json showcase = nlohmann::ordered_json::parse(in, nullptr, false);
  if (showcase.is_discarded()) {
    *error = "showcase.json does not parse";
    return {};
  }
  nlohmann::ordered_json layers = nlohmann::ordered_json::array();
  std::map<int, bool> shown;
  auto noteFootage = [&shown](const nlohmann::ordered_json& layer, auto& self) -> void {
    if (layer.contains("footage")) shown[layer["footage"]] = true;
    if (layer.contains("composition")) {
      for (const auto& inner : layer["composition"]["layers"]) self(inner, self);
    }
  };
  for (const auto& layer : showcase["composition"]["layers"]) {
    if (layer.value("start", 0.0f) < start || layer.value("end", 0.0f) > end) continue;
    if (!withVideo && layer.value("footage", 0) == kShowcaseVideoId) continue;
    noteFootage(layer, noteFootage);
    layers.push_back(layer);
  }
  nlohmann::ordered_json preload = nlohmann::ordered_json::array();
  for (auto item : showcase["preload"]) {
    if (!shown.count(item["id"])) continue;
    const std::string file = item["file"];
    item["file"] = item["id"] == kShowcaseVideoId ? video : gfx + file.substr(file.find('/') + 1);
    preload.push_back(item);
  }
  nlohmann::ordered_json section = {{"preload", preload},
                                    {"composition", {{"start", start}, {"end", end}, {"fps", 25}, {"layers", layers}}}};
  return section.dump();
}

std::string VideoSectionCase(std::string* error) { return ShowcaseSection(24, 30, true, error); }
std::string NestedSectionCase(std::string* error) { return ShowcaseSection(30, 36, false, error); }

// The showcase's video stretched over the whole frame, on a solid.
std::string VideoCase(std::string* error) {
  const std::string video = ShowcaseVideo(error);
  if (video.empty()) return {};
  return R"({"preload": [{"id": 2, "file": ")" + video + R"("}], "composition": {"end": 6, "fps": 25, "layers": [
      {"footage": 2, "start": 0, "end": 6, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}},
      {"type": "solid", "color": "#101828", "start": 0, "end": 6, "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}}]}})";
}

std::string Preload(const std::string& gfx, std::initializer_list<std::pair<int, const char*>> files) {
  std::string preload;
  for (const auto& [id, file] : files) {
    preload += (preload.empty() ? "" : ",") + std::string(R"({"id": )") + std::to_string(id) + R"(, "file": ")" + gfx + file + "\"}";
  }
  return preload;
}

std::string BlendModesCase(std::string* error) {
  const std::string gfx = ShowcaseGfx(error);
  if (gfx.empty()) return {};
  std::string preload = Preload(gfx, {{9, "backdrop.png"}, {10, "orb.png"}, {20, "t_blend.png"}, {30, "l_normal.png"},
                                      {31, "l_additive.png"}, {32, "l_multiply.png"}, {33, "l_subtractive.png"},
                                      {34, "l_screen.png"}, {35, "l_previous.png"}});
  std::string layers =
      R"({"footage": 20, "start": 4, "end": 12, "width": 0.8, "height": 0.1333,
          "streams": {"position": [0.5, 0.085], "anchor": [0.4, 0.0667], "scale": [1, 1], "opacity": 1}})";
  const char* labelPositions[] = {"0.18, 0.55", "0.5, 0.55", "0.82, 0.55", "0.18, 0.95", "0.5, 0.95", "0.82, 0.95"};
  for (int i = 0; i < 6; ++i) {
    layers += R"(, {"footage": )" + std::to_string(30 + i) + R"(, "start": 4, "end": 12, "width": 0.4, "height": 0.0667,
          "streams": {"position": [)" + labelPositions[i] + R"(], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}})";
  }
  const char* discModes[] = {"normal", "additive", "multiply", "subtractive", "screen", "previous"};
  const char* discPositions[] = {"0.18, 0.36", "0.5, 0.36", "0.82, 0.36", "0.18, 0.76", "0.5, 0.76", "0.82, 0.76"};
  for (int i = 0; i < 6; ++i) {
    layers += R"(, {"footage": 10, "start": 4, "end": 12, "blend": ")" + std::string(discModes[i]) +
              R"(", "width": 0.22, "height": 0.2933,
          "streams": {"position": [)" + discPositions[i] + R"(], "anchor": [0.11, 0.1467], "rotation": [[4, 0], [12, 3.1416]],
                      "scale": [[4, 0.5, 0.5], [6, 1.2, 1.2], [8, 0.8, 0.8], [10, 1.2, 1.2], [12, 0.5, 0.5]], "opacity": 1}})";
  }
  // Drawn bottom up, so the additive backdrop is drawn just before the "previous" disc.
  for (int i = 5; i >= 0; --i) {
    layers += R"(, {"footage": 9, "start": 4, "end": 12, )" + std::string(i == 5 ? R"("blend": "additive", )" : "") +
              R"("width": 0.28, "height": 0.3,
          "streams": {"position": [)" + discPositions[i] + R"(], "anchor": [0.14, 0.15], "scale": [1, 1], "opacity": 1}})";
  }
  return R"({"preload": [)" + preload + R"(], "composition": {"start": 4, "end": 12, "fps": 25, "layers": [)" + layers + "]}}";
}

// The video-and-images section's layers without the video's (the replay draws images only).
std::string ImagesCase(std::string* error) {
  const std::string gfx = ShowcaseGfx(error);
  if (gfx.empty()) return {};
  std::string preload = Preload(gfx, {{7, "landscape.jpg"}, {8, "landscape_grey.jpg"}, {9, "backdrop.png"},
                                      {11, "star.png"}, {12, "tiles.tga"}, {15, "plasma.vw2"}, {22, "t_images.png"},
                                      {50, "l_video.png"}, {51, "l_tga.png"}, {52, "l_png.png"}, {53, "l_jpeg.png"},
                                      {54, "l_greyjpeg.png"}, {55, "l_vw2.png"}});
  const char* layers = R"(
   {"footage": 22, "start": 24, "end": 30, "width": 0.8, "height": 0.1333,
    "streams": {"position": [0.5, 0.085], "anchor": [0.4, 0.0667], "scale": [1, 1], "opacity": 1}},
   {"footage": 50, "start": 24, "end": 30, "width": 0.4, "height": 0.0667, "streams": {"position": [0.18, 0.56], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}},
   {"footage": 51, "start": 24.5, "end": 30, "width": 0.4, "height": 0.0667, "streams": {"position": [0.5, 0.56], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}},
   {"footage": 52, "start": 25, "end": 30, "width": 0.4, "height": 0.0667, "streams": {"position": [0.82, 0.56], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}},
   {"footage": 53, "start": 25.5, "end": 30, "width": 0.4, "height": 0.0667, "streams": {"position": [0.18, 0.96], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}},
   {"footage": 54, "start": 26, "end": 30, "width": 0.4, "height": 0.0667, "streams": {"position": [0.5, 0.96], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}},
   {"footage": 55, "start": 26.5, "end": 30, "width": 0.4, "height": 0.0667, "streams": {"position": [0.82, 0.96], "anchor": [0.2, 0.0333], "scale": [1, 1], "opacity": 1}},
   {"footage": 12, "start": 24.5, "end": 30, "width": 0.24, "height": 0.32,
    "streams": {"position": [0.5, 0.36], "anchor": [0.12, 0.16], "scale": [[24.5, 0.2, 0.2], [24.75, 1, 1]], "opacity": 1}},
   {"footage": 11, "start": 25, "end": 30, "width": 0.24, "height": 0.32,
    "streams": {"position": [0.82, 0.36], "anchor": [0.12, 0.16], "scale": [[25, 0.2, 0.2], [25.25, 1, 1]], "rotation": [[25, 0], [30, -1.2566]], "opacity": 1}},
   {"footage": 9, "start": 25, "end": 30, "width": 0.24, "height": 0.32,
    "streams": {"position": [0.82, 0.36], "anchor": [0.12, 0.16], "scale": [[25, 0.2, 0.2], [25.25, 1, 1]], "opacity": 1}},
   {"footage": 7, "start": 25.5, "end": 30, "width": 0.24, "height": 0.32,
    "streams": {"position": [0.18, 0.76], "anchor": [0.12, 0.16], "scale": [[25.5, 0.2, 0.2], [25.75, 1, 1]], "opacity": 1}},
   {"footage": 8, "start": 26, "end": 30, "width": 0.24, "height": 0.32,
    "streams": {"position": [0.5, 0.76], "anchor": [0.12, 0.16], "scale": [[26, 0.2, 0.2], [26.25, 1, 1]], "opacity": 1}},
   {"footage": 15, "start": 26.5, "end": 30, "width": 0.24, "height": 0.32,
    "streams": {"position": [0.82, 0.76], "anchor": [0.12, 0.16], "scale": [[26.5, 0.2, 0.2], [26.75, 1, 1]], "opacity": 1}},
   {"type": "solid", "color": "#101828", "start": 24, "end": 30,
    "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1}})";
  return R"({"preload": [)" + preload + R"(], "composition": {"start": 24, "end": 30, "fps": 25, "layers": [)" + layers + "]}}";
}

const CaseSource kCases[] = {{"composition", 1.3f, CompositionCase},
                             {"showcase_blend_modes", 8.0f, BlendModesCase},
                             {"showcase_images", 28.0f, ImagesCase},
                             {"showcase_video_and_images", 28.0f, VideoSectionCase, true},
                             {"showcase_nested", 33.0f, NestedSectionCase},
                             {"video", 2.0f, VideoCase, true}};

// The quads a composition draws at time t, taken from its layers as the renderer places them,
// into picture (the frame's own or a nested composition's). False for what the replay does not
// cover: effects, footage other than images and one video, non-2D textures, nesting below the
// first level, more nested compositions or quads than the frame holds.
struct Collector {
  RawFrame* frame;
  VideoFootage* video;  // the replay's own decoder of the video, when the case has one

  bool Collect(Composition& composition, float t, RawPicture* picture, bool nested) {
    picture->count = 0;
    for (int32_t i = composition.layers.Count() - 1; i >= 0; --i) {
      Layer* layer = composition.layers[i];
      if (!layer->valid || !(layer->start <= t && t < layer->end)) continue;
      layer->Update(t);
      if (layer->opacity < kMinimumOpacity || layer->scaleX == 0 || layer->scaleY == 0) continue;
      if (layer->effects.Count() > 0 || picture->count == kMaxRawQuads) return false;
      RawQuad& q = picture->quads[picture->count++];
      const float unit[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int c = 0; c < 4; ++c) {
        Corner p = TransformCorner(*layer, unit[c][0], unit[c][1]);
        q.corners[c][0] = p.x;
        q.corners[c][1] = p.y;
      }
      q.color[0] = q.color[1] = q.color[2] = 1;
      q.opacity = layer->opacity;
      q.blend = layer->blendMode;
      q.texture = 0;
      if (layer->type == kLayerSolid && !layer->colorTexture) {
        const uint32_t c = layer->color;  // red in the lowest byte
        for (int k = 0; k < 3; ++k) q.color[k] = float((c >> (8 * k)) & 0xFF) / 255.0f;
        q.opacity *= float(c >> 24) / 255.0f;
        q.source = kRawSolid;
      } else if (layer->type == kLayerFootage && layer->footage->Kind() == kFootageImage) {
        Texture* texture = layer->footage->GetTexture(t, layer->localTime);
        if (!texture || texture->kind != TEXTYPE_2D || texture->glName == kNoGlName) return false;
        q.source = kRawImage;
        q.texture = texture->glName;
      } else if (layer->type == kLayerFootage && layer->footage->Kind() == kFootageVideo && video &&
                 !frame->video.pixels) {
        const uint8_t* pixels = nullptr;
        int32_t w = 0, h = 0, bits = 0;
        video->GetFrame(t, layer->localTime, &pixels, &w, &h, &bits);
        if (!pixels || bits != 24) return false;
        frame->video = {pixels, w, h};
        q.source = kRawVideo;
      } else if (layer->type == kLayerComposition && !nested && frame->nestedCount < kMaxRawNested) {
        q.source = kRawNested;
        q.texture = uint32_t(frame->nestedCount);
        if (!Collect(*layer->composition, layer->localTime, &frame->nested[frame->nestedCount++], true)) return false;
      } else {
        return false;
      }
    }
    return true;
  }
};

bool CollectFrame(Composition& composition, float t, VideoFootage* video, RawFrame* frame) {
  frame->nestedCount = 0;
  frame->video = {};
  Collector collector{frame, video};
  return collector.Collect(composition, t, &frame->layers, false);
}

struct Case {
  Case(int w, int h) : gl(w, h), project(w, h) {}
  TestGlContext gl;
  BenchComposition project;
  RawReplay raw;
  VideoFootage rawVideo{nullptr};
  bool hasVideo = false;
  RawFrame frame;
  std::string error;
};

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

std::unique_ptr<Case> BuildCase(const CaseSource& source, int w, int h) {
  auto c = std::make_unique<Case>(w, h);
  if (!c->gl.Ok() || !glLayerInit()) {
    c->error = "no GL context";
    return c;
  }
  std::string json = source.json(&c->error);
  if (!c->error.empty()) return c;
  if (!c->project.Load(json)) {
    c->error = "composition did not load";
    return c;
  }
  if (!c->raw.Init(w, h)) {
    c->error = "raw replay set-up failed";
    return c;
  }
  Composition& composition = c->project.composition;
  float t = composition.MapTime(source.checkTime);
  composition.Render(t);
  std::vector<uint8_t> project = c->gl.ReadPixels();
  if (source.video) {
    c->hasVideo = c->rawVideo.Init() && c->rawVideo.Load(ShowcaseVideo(&c->error).c_str(), 0);
    if (!c->hasVideo) {
      c->error = "the replay's video decoder did not open";
      return c;
    }
  }
  if (!CollectFrame(composition, t, c->hasVideo ? &c->rawVideo : nullptr, &c->frame)) {
    c->error = "composition not replayable";
    return c;
  }
  c->raw.Draw(c->frame);
  std::vector<uint8_t> raw = c->gl.ReadPixels();
  int difference = MaxDifference(project, raw);
  std::printf("%s %dx%d: largest channel difference project/raw %d\n", source.name, w, h, difference);
  if (difference > kTolerance) c->error = "the raw replay's picture differs from the project's";
  return c;
}

// One case at a time: a case asked for replaces the previous one, whose context is released.
Case& CaseFor(int index, int w, int h) {
  static std::unique_ptr<Case> current;
  static int currentIndex = -1;
  if (!current || currentIndex != index || current->gl.Width() != w || current->gl.Height() != h) {
    current.reset();
    current = BuildCase(kCases[index], w, h);
    currentIndex = index;
  }
  current->gl.MakeCurrent();
  return *current;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration draws one project frame and one raw frame of the same time, each finished
// and timed on its own: the two meet the same load on a shared machine, and the medians of
// their times set the case's ratio.
void BM_ProjectAndRaw(benchmark::State& state) {
  int index = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  Case& c = CaseFor(index, w, h);
  if (!c.error.empty()) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  Composition& composition = c.project.composition;
  std::vector<double> project, raw;
  int frame = 0;
  for (auto _ : state) {
    float t = composition.MapTime(composition.start + float(frame++) / 50.0f);
    auto start = std::chrono::steady_clock::now();
    composition.Render(t);
    glFinish();
    auto middle = std::chrono::steady_clock::now();
    CollectFrame(composition, t, c.hasVideo ? &c.rawVideo : nullptr, &c.frame);
    c.raw.Draw(c.frame);
    glFinish();
    auto end = std::chrono::steady_clock::now();
    project.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    raw.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  double p = Median(project), r = Median(raw);
  state.counters["project_ms"] = p;
  state.counters["raw_ms"] = r;
  if (r > 0) MeasuredRatios()[std::string(kCases[index].name) + "_" + std::to_string(w) + "x" + std::to_string(h)] = p / r;
}

}  // namespace

void EveryCaseAtTwoSizes(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < int(std::size(kCases)); ++i) {
    b->Args({i, 640, 480});
    b->Args({i, 1280, 1024});
  }
}

BENCHMARK(BM_ProjectAndRaw)
    ->ArgNames({"case", "w", "h"})
    ->Apply(EveryCaseAtTwoSizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) { return RunBenchmarksWithMeasuredRatios(argc, argv); }
