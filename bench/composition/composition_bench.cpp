// Frame cost of a fixed composition — eight full-screen image layers in mixed blend modes and a
// nested composition — rendered at fixed time steps as capture does, next to the bare cost of
// clearing and swapping the same window. Every frame ends with glFinish: the offscreen driver
// would otherwise drop work that the next clear covers.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "composition/composition.h"
#include "composition/frame_size.h"
#include "platform/gl/gl.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "tools/vaec/vae_document.h"
#include "vfs/file_system.h"

namespace {

class Size : public FrameSize {
 public:
  Size(int w, int h) : w_(w), h_(h) {}
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }

 private:
  int w_, h_;
};

// A 512 x 512 32-bit TGA of smooth colour, written once into the temp folder.
std::string WriteImage() {
  std::string path = (std::filesystem::temp_directory_path() / "vae-bench-image.tga").string();
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 32, 8};
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) tga.insert(tga.end(), {uint8_t(x / 2), uint8_t(y / 2), uint8_t((x ^ y) & 255), 220});
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  return path;
}

std::string CompositionJson(const std::string& image) {
  const char* modes[] = {"normal", "additive", "multiply", "screen", "subtractive", "normal", "additive", "screen"};
  std::string layers;
  for (const char* mode : modes) {
    layers += R"({"footage": 1, "start": 0, "end": 100, "blend": ")" + std::string(mode) +
              R"(", "streams": {"position": [0, 1], "scale": [1, 1], "opacity": [[0, 0.9], [100, 0.5]]}},)";
  }
  layers += R"({"start": 0, "end": 100, "blend": "screen", "streams": {"position": [0, 1], "scale": [1, 1], "opacity": 1},
      "composition": {"end": 100, "uid": 5, "layers": [
        {"footage": 1, "start": 0, "end": 100, "streams": {"position": [0.5, 0.5], "anchor": [0.5, 0.5],
          "rotation": [[0, 0], [100, 50]], "scale": [1, 1], "opacity": 1}}]}})";
  return R"({"preload": [{"id": 1, "file": ")" + image + R"("}], "composition": {"end": 100, "layers": [)" +
         layers + "]}}";
}

void BM_Composition(benchmark::State& state) {
  int w = int(state.range(0)), h = int(state.range(1));
  TestGlContext gl(w, h);
  if (!gl.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  CompileVaeJson(CompositionJson(WriteImage()), &bytes, &error);
  std::string path = (std::filesystem::temp_directory_path() / "vae-bench.vae").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  Size window(w, h);
  Composition composition;
  composition.Attach(&textures, &window, &files);
  std::fflush(stdout);
  if (!composition.Load(path.c_str(), true)) {
    state.SkipWithError("composition did not load");
    return;
  }
  composition.PrebuildTargets(10);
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
