// The composition the frame benchmarks draw: eight full-screen image layers in mixed blend modes
// and a nested composition of one rotating image, loaded the way the player loads a ".vae" file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "composition/composition.h"
#include "composition/frame_size.h"
#include "footage/scene_host.h"
#include "texture/texture_manager.h"
#include "tools/vaec/vae_document.h"
#include "vfs/file_system.h"

// Owns everything a loaded composition refers to; Load needs a current GL context.
struct BenchComposition {
  explicit BenchComposition(int w, int h) : window(w, h) {}
  // The composition above.
  bool Load();
  // Any composition description.
  bool Load(const std::string& json);

  FixedFrameSize window;
  FileSystem files;
  TextureManager textures;
  SceneHost scenes;
  Composition composition;
};

namespace bench_case {

// A 512 x 512 32-bit TGA of smooth colour, written into the temp folder.
inline std::string WriteImage() {
  std::string path = (std::filesystem::temp_directory_path() / "vae-bench-image.tga").string();
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 32, 8};
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) tga.insert(tga.end(), {uint8_t(x / 2), uint8_t(y / 2), uint8_t((x ^ y) & 255), 220});
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  return path;
}

inline std::string CompositionJson(const std::string& image) {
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

}  // namespace bench_case

inline bool BenchComposition::Load() { return Load(bench_case::CompositionJson(bench_case::WriteImage())); }

inline bool BenchComposition::Load(const std::string& json) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!CompileVaeJson(json, &bytes, &error)) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return false;
  }
  std::string path = (std::filesystem::temp_directory_path() / "vae-bench.vae").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  files.Init(nullptr, 0);
  textures.fileSystem = &files;
  composition.Attach(&textures, &window, &files, &scenes);
  std::fflush(stdout);
  if (!composition.Load(path.c_str(), true)) return false;
  composition.PrebuildTargets(10);
  return true;
}
