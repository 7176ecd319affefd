// A frame of a scene of 100,000 lit triangles (10 sheets of 101 x 51 vertices) at 640 x 480,
// ended by the renderer's EndFrame (glFinish): static sheets drawn from the vertex buffer, and
// sheets whose vertices are blended between two keys and uploaded again every frame, each with
// the untextured MultiBase and the GL1Texture shader.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include "platform/gl/gl.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "shader/scene_shaders.h"
#include "shader/shader.h"
#include "tests/scene/memory_file.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

constexpr int kSheets = 10, kColumns = 101, kRows = 51;

V3dMesh Sheet(float phase) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      float z = 0.3f * std::sin(0.2f * float(x) + phase) * std::cos(0.3f * float(y));
      mesh.positions.insert(mesh.positions.end(), {float(x) * 0.08f - 4, float(y) * 0.08f - 2, z});
      mesh.normals.insert(mesh.normals.end(), {-0.06f * std::cos(0.2f * float(x) + phase), 0.09f * std::sin(0.3f * float(y)), 1});
      mesh.texCoords.insert(mesh.texCoords.end(), {float(x) / 100.0f, float(y) / 50.0f});
    }
  for (int y = 0; y + 1 < kRows; ++y)
    for (int x = 0; x + 1 < kColumns; ++x) {
      int i = y * kColumns + x;
      mesh.faces.insert(mesh.faces.end(), {i, i + 1, i + 1 + kColumns, i, i + 1 + kColumns, i + kColumns});
    }
  return mesh;
}

void DrawScene(benchmark::State& state, bool animated, bool textured) {
  TestGlContext gl(640, 480);
  if (!gl.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  char folder[] = "/tmp/scene_bench_XXXXXX";
  if (!mkdtemp(folder)) return;
  std::string texture = std::string(folder) + "/t.tga";
  std::vector<uint8_t> tga = Tga(64, 64, [](int x, int y) {
    return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 4), 128, 255};
  });
  if (FILE* f = std::fopen(texture.c_str(), "wb")) {
    std::fwrite(tga.data(), 1, tga.size(), f);
    std::fclose(f);
  }
  V3dDocument doc;
  doc.endTicks = 100 * 4800;
  doc.ambient = {0.1f, 0.1f, 0.1f};
  doc.meshes = {Sheet(0), Sheet(2)};
  V3dMaterial material;
  material.name = "m";
  material.specularLevel = 0.5f;
  material.glossiness = 0.3f;
  if (textured) {
    material.present[0] = true;
    material.maps[0].path = texture;
  }
  doc.materials.push_back(material);
  V3dTrack<V3dCameraKey> camera;
  camera.keys.push_back(CameraAt({0, 0, 9}, 1.2f));
  doc.cameras.push_back(camera);
  V3dTrack<V3dLightKey> light;
  light.keys.resize(1);
  light.keys[0].position = {3, 3, 6};
  doc.lights.push_back(light);
  for (int i = 0; i < kSheets; ++i) {
    V3dTrack<V3dObjectKey> sheet;
    sheet.name = "sheet" + std::to_string(i);
    V3dObjectKey first;
    first.kind = 4;
    first.mesh = 0;
    first.materialIndex = 0;
    first.transform.translation = {0, 0, -0.3f * float(i)};
    sheet.keys.push_back(first);
    if (animated) {
      V3dObjectKey second = first;
      second.kind = 2;
      second.ticks = 100 * 4800;
      second.mesh = 1;
      sheet.keys.push_back(second);
    }
    doc.objects.push_back(sheet);
  }
  std::vector<uint8_t> bytes = WriteScene(doc);
  FileSystem files;
  files.Init(nullptr, 0);
  TextureManager textures;
  textures.fileSystem = &files;
  auto renderer = std::make_unique<SceneRenderer>();
  renderer->textureManager = &textures;
  // The loader's console lines would break up the benchmark's table.
  std::fflush(stdout);
  int console = dup(1), quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 1);
  renderer->Create(kVideoMemory, 0x800000);
  InstallShaders(*renderer);
  auto scene = std::make_unique<Scene>(renderer.get());
  MemoryFile file(bytes);
  scene->Load(&file);
  renderer->SetAspect(640.0f / 480.0f);
  float t = 0;
  for (auto _ : state) {
    renderer->BeginFrame();
    renderer->Draw(*scene, t);
    renderer->EndFrame();
    t += 0.04f;
  }
  state.counters["triangles"] = double(kSheets * 2 * (kColumns - 1) * (kRows - 1));
  scene.reset();
  renderer->Destroy();
  textures.FreeAll();
  std::fflush(stdout);
  dup2(console, 1);
  close(console);
  close(quiet);
  std::remove(texture.c_str());
  rmdir(folder);
}

void BM_StaticUntextured(benchmark::State& s) { DrawScene(s, false, false); }
void BM_StaticTextured(benchmark::State& s) { DrawScene(s, false, true); }
void BM_AnimatedUntextured(benchmark::State& s) { DrawScene(s, true, false); }
void BM_AnimatedTextured(benchmark::State& s) { DrawScene(s, true, true); }
BENCHMARK(BM_StaticUntextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticTextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedUntextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedTextured)->Unit(benchmark::kMillisecond);

}  // namespace
