// A frame of a scene of 100,000 lit triangles (10 sheets of 101 x 51 vertices) at 640 x 480,
// ended by the renderer's EndFrame (glFinish): static sheets drawn from the vertex buffer, and
// sheets whose vertices are blended between two keys and uploaded again every frame, each with
// the untextured MultiBase and the GL1Texture shader. The static cases then draw as many frames
// of the raw replay (raw_sheets.h) in the same context, and print the ratios of the scene's
// frame to the replay's, in main-thread CPU time (`ratio static_*_cpu`, what the scene's drawing
// costs the thread that runs the player) and in time to the end of glFinish (`ratio static_*`).
// The replay also runs from client arrays and indices (raw_client_cpu_ms): what buffer objects
// save the driver's thread. The *GlThread cases run everything with Mesa's GL thread, as the
// player does: the driver's vertex stage and triangle set-up (most of a frame's main-thread time
// without it) then run on that thread, and only the calls are made on the main thread.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "bench/scene_render/raw_sheets.h"
#include "bench/support/ratio_report.h"
#include "platform/gl/gl.h"
#include "platform/os/heap_retention.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "shader/scene_shaders.h"
#include "tests/scene/memory_file.h"
#include "tests/scene_render/scene_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_folder.h"
#include "texture/texture_manager.h"
#include "vfs/file_system.h"

namespace {

// Renders a stack of wavy sheets and times BeginFrame, Draw and EndFrame together. DrawScene()
// describes the scene as a document, packs it to bytes and loads it through the same Scene and
// SceneRenderer calls for all four benchmarks, which differ in two flags. One flag gives each
// sheet a second key with another mesh, the other gives the material a texture read from a
// temporary file. Setup and teardown stay outside the timed loop, and both need the GL context.
constexpr int kSheets = 10, kColumns = 101, kRows = 51;

double Seconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Main-thread CPU and wall time of `frames` calls of draw.
template <typename Draw>
void TimeFrames(int64_t frames, Draw draw, double* cpu, double* wall) {
  double c = Seconds(CLOCK_THREAD_CPUTIME_ID), w = Seconds(CLOCK_MONOTONIC);
  for (int64_t i = 0; i < frames; ++i) draw();
  *cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - c;
  *wall = Seconds(CLOCK_MONOTONIC) - w;
}

// The raw replay of the static frame just drawn: as many frames, in the same context.
void MeasureRawReplay(benchmark::State& state, const V3dMesh& sheet, const Scene& scene, const std::vector<uint8_t>* rgba,
                      const char* name, double projectCpu, double projectWall) {
  std::vector<float> interleaved;
  for (size_t i = 0; i < sheet.positions.size() / 3; ++i) {
    const float* p = &sheet.positions[3 * i];
    const float* n = &sheet.normals[3 * i];
    interleaved.insert(interleaved.end(), {p[0], p[1], p[2], n[0], n[1], n[2], sheet.texCoords[2 * i], sheet.texCoords[2 * i + 1]});
  }
  std::vector<uint16_t> indices(sheet.faces.begin(), sheet.faces.end());
  std::vector<float> depths;
  for (int i = 0; i < kSheets; ++i) depths.push_back(-0.3f * float(i));
  RawSheets raw;
  if (!raw.Init(interleaved, indices, scene.viewMatrix, depths, rgba)) {
    state.SkipWithError("raw replay set-up failed");
    return;
  }
  int64_t frames = int64_t(state.iterations());
  double rawCpu = 0, rawWall = 0, clientCpu = 0, clientWall = 0;
  raw.Begin();
  TimeFrames(frames, [&] { raw.DrawFrame(); }, &rawCpu, &rawWall);
  raw.End();
  raw.UseClientArrays(true);
  raw.Begin();
  TimeFrames(frames, [&] { raw.DrawFrame(); }, &clientCpu, &clientWall);
  raw.End();
  state.counters["raw_client_cpu_ms"] = 1e3 * clientCpu / double(frames);
  state.counters["raw_cpu_ms"] = 1e3 * rawCpu / double(frames);
  state.counters["raw_ms"] = 1e3 * rawWall / double(frames);
  state.counters["cpu_ms"] = 1e3 * projectCpu / double(frames);
  MeasuredRatios()[std::string(name) + "_cpu"] = projectCpu / rawCpu;
  MeasuredRatios()[name] = projectWall / rawWall;
}

// Builds the grid row by row, spanning -4..4 by -2..2. The phase only moves the wave, so two
// sheets of different phase have the same vertex order and faces and can be blended vertex by
// vertex.
V3dMesh Sheet(float phase) {
  V3dMesh mesh;
  mesh.channelCount = 1;
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      float z = 0.3f * std::sin(0.2f * float(x) + phase) * std::cos(0.3f * float(y));
      mesh.positions.insert(mesh.positions.end(), {float(x) * 0.08f - 4, float(y) * 0.08f - 2, z});
      // The factors are the wave's slopes per grid step, 0.3 * 0.2 = 0.06 and 0.3 * 0.3 = 0.09.
      // The normals follow the surface roughly and are not of unit length.
      mesh.normals.insert(mesh.normals.end(), {-0.06f * std::cos(0.2f * float(x) + phase), 0.09f * std::sin(0.3f * float(y)), 1});
      mesh.texCoords.insert(mesh.texCoords.end(), {float(x) / 100.0f, float(y) / 50.0f});
    }
  for (int y = 0; y + 1 < kRows; ++y)
    for (int x = 0; x + 1 < kColumns; ++x) {
      // Two triangles per cell: cell 0 gives 0, 1, 102 and 0, 102, 101. The last cell has i = 5048
      // and reaches vertex 5150, the last of 5151.
      int i = y * kColumns + x;
      mesh.faces.insert(mesh.faces.end(), {i, i + 1, i + 1 + kColumns, i, i + 1 + kColumns, i + kColumns});
    }
  return mesh;
}

void DrawScene(benchmark::State& state, bool animated, bool textured, bool glThread, const char* name) {
  // Mesa reads the choice when the context's display is made, which each context here does.
  setenv("mesa_glthread", glThread ? "true" : "false", 1);
  TestGlContext gl(640, 480);
  if (!gl.Ok() || !glLayerInit()) {
    state.SkipWithError("no GL context");
    return;
  }
  const std::string folder = MakeTempFolder("scene_bench_");
  if (folder.empty()) return;
  std::string texture = folder + "/t.tga";
  auto texel = [](int x, int y) { return std::array<uint8_t, 4>{uint8_t(x * 4), uint8_t(y * 4), 128, 255}; };
  std::vector<uint8_t> tga = Tga(64, 64, texel);
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (uint8_t c : texel(x, y)) rgba.push_back(c);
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
    first.kind = kKeyTopology;
    first.mesh = 0;
    first.materialIndex = 0;
    first.transform.translation = {0, 0, -0.3f * float(i)};
    sheet.keys.push_back(first);
    if (animated) {
      V3dObjectKey second = first;
      second.kind = kKeyVertices;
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
  auto frame = [&] {
    renderer->BeginFrame();
    renderer->Draw(*scene, t);
    renderer->EndFrame();
    t += 0.04f;
  };
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    double c = Seconds(CLOCK_THREAD_CPUTIME_ID), w = Seconds(CLOCK_MONOTONIC);
    frame();
    cpu += Seconds(CLOCK_THREAD_CPUTIME_ID) - c;
    wall += Seconds(CLOCK_MONOTONIC) - w;
  }
  if (!animated && state.iterations() > 0)
    MeasureRawReplay(state, doc.meshes[0], *scene, textured ? &rgba : nullptr, name, cpu, wall);
  state.counters["triangles"] = double(kSheets * 2 * (kColumns - 1) * (kRows - 1));
  scene.reset();
  renderer->Destroy();
  textures.FreeAll();
  std::fflush(stdout);
  dup2(console, 1);
  close(console);
  close(quiet);
  std::remove(texture.c_str());
  rmdir(folder.c_str());
}

void BM_StaticUntextured(benchmark::State& s) { DrawScene(s, false, false, false, "static_untextured"); }
void BM_StaticTextured(benchmark::State& s) { DrawScene(s, false, true, false, "static_textured"); }
void BM_AnimatedUntextured(benchmark::State& s) { DrawScene(s, true, false, false, "animated_untextured"); }
void BM_AnimatedTextured(benchmark::State& s) { DrawScene(s, true, true, false, "animated_textured"); }
void BM_StaticUntexturedGlThread(benchmark::State& s) { DrawScene(s, false, false, true, "static_untextured_glthread"); }
void BM_StaticTexturedGlThread(benchmark::State& s) { DrawScene(s, false, true, true, "static_textured_glthread"); }
void BM_AnimatedUntexturedGlThread(benchmark::State& s) { DrawScene(s, true, false, true, "animated_untextured_glthread"); }
void BM_AnimatedTexturedGlThread(benchmark::State& s) { DrawScene(s, true, true, true, "animated_textured_glthread"); }
BENCHMARK(BM_StaticUntextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticTextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedUntextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedTextured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticUntexturedGlThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticTexturedGlThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedUntexturedGlThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedTexturedGlThread)->Unit(benchmark::kMillisecond);

}  // namespace

// As the player does (heap_retention.h), or the frames would measure the page faults of memory
// the C library returned to the system.
int main(int argc, char** argv) {
  RetainFreedHeap();
  return RunBenchmarksWithMeasuredRatios(argc, argv);
}
