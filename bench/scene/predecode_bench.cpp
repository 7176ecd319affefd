// Pre-decoding a packed scene of 200,000 vertices over 100 vertex keys (4 objects of 2,000
// vertices with 25 keys each), a frame's update of blended objects, and pre-decoding many
// small objects. Frames are decoded on the task pool, so the real time counts.
//   ratio predecode_arithmetic_vs_<floats|raw_bits>   arithmetic-coded against plain floats
//   (encoding 0) and against the same bits without arithmetic coding
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "bench/support/ratio_report.h"
#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "tests/scene/memory_file.h"
#include "tools/v3dc/v3d_document.h"

namespace {

// Writes a generated scene to bytes in memory and loads it from there, so no disk access is timed.
// BM_Predecode times loading and decoding together for the vertex encoding its argument picks,
// while BM_BlendedUpdate prepares one scene up front and times only the object updates. main()
// then divides the real times of pairs of BM_Predecode runs, found by name.
constexpr int kObjects = 4, kKeys = 25, kVertices = 2000, kQuads = 49 * 39;

// A wavy sheet whose height changes from key to key, with one texture channel.
std::vector<uint8_t> MakeScene(int encoding, bool arithmetic = true) {
  V3dDocument doc;
  doc.endTicks = 4800 * kKeys;
  std::mt19937 rng(1);
  for (int o = 0; o < kObjects; ++o) {
    V3dTrack<V3dObjectKey> object;
    object.name = "sheet" + std::to_string(o);
    for (int k = 0; k < kKeys; ++k) {
      V3dMesh mesh;
      mesh.channelCount = 1;
      for (int i = 0; i < kVertices; ++i) {
        float x = float(i % 50), y = float(i / 50);
        float z = std::sin(x * 0.3f + float(k) * 0.2f + float(o)) * std::cos(y * 0.2f);
        mesh.positions.insert(mesh.positions.end(), {x, y, z});
        mesh.normals.insert(mesh.normals.end(), {-0.3f * z, 0.2f * z, 1});
        mesh.texCoords.insert(mesh.texCoords.end(), {x / 50, y / 40});
      }
      for (int f = 0; f < kQuads; ++f) {
        // Vertices lie in rows of 50, quads in rows of 49. Quad 49 starts row 1 with i = 50 and
        // gives triangles 50, 51, 101 and 50, 101, 100; the last quad, 1910, has i = 1948 and ends
        // at vertex 1999.
        int x = f % 49, y = f / 49, i = y * 50 + x;
        mesh.faces.insert(mesh.faces.end(), {i, i + 1, i + 51, i, i + 51, i + 50});
      }
      V3dObjectKey key;
      key.ticks = 4800 * k;
      key.kind = k == 0 ? 4 : 2;
      // The index is taken before the mesh is appended, so it names this key's own mesh: key 0 of
      // object 1 gets 25.
      key.mesh = int32_t(doc.meshes.size());
      doc.meshes.push_back(std::move(mesh));
      object.keys.push_back(key);
    }
    doc.objects.push_back(std::move(object));
  }
  std::vector<uint8_t> bytes;
  std::string error;
  // The callers take an empty result as the sign of failure.
  if (!WriteV3d(doc, {.vertexEncoding = encoding, .arithmetic = arithmetic}, bytes, error)) fprintf(stderr, "%s\n", error.c_str());
  return bytes;
}

// Each iteration loads the scene file anew and pre-decodes it, the loader's lines kept off the
// console.
void LoadAndPredecode(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  FILE* console = stdout;
  stdout = fopen("/dev/null", "w");
  for (auto _ : state) {
    SceneRenderer renderer;
    Scene scene(&renderer);
    MemoryFile file(bytes);
    scene.Load(&file);
    scene.Predecode();
    benchmark::DoNotOptimize(scene.objects[0].vertices);
  }
  fclose(stdout);
  stdout = console;
}

void BM_Predecode(benchmark::State& state) {
  // Encoding 2 stands for encoding 3 without arithmetic coding.
  int encoding = int(state.range(0));
  std::vector<uint8_t> bytes = MakeScene(encoding == 2 ? 3 : encoding, encoding != 2);
  if (bytes.empty()) return state.SkipWithError("the scene could not be written");
  LoadAndPredecode(state, bytes);
  state.SetItemsProcessed(state.iterations() * kObjects * kKeys * kVertices);
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_Predecode)->Arg(3)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlendedUpdate(benchmark::State& state) {
  std::vector<uint8_t> bytes = MakeScene(3);
  if (bytes.empty()) return state.SkipWithError("the scene could not be written");
  FILE* console = stdout;
  stdout = fopen("/dev/null", "w");
  SceneRenderer renderer;
  Scene scene(&renderer);
  MemoryFile file(bytes);
  scene.Load(&file);
  scene.Predecode();
  fclose(stdout);
  stdout = console;
  float t = 0;
  for (auto _ : state) {
    t += 1.0f / 60;
    // Time starts over at 24, the number of the last key. The added 0.01 keeps the time passed on
    // off whole numbers: it is 0.01 after a restart, not 0.
    if (t >= kKeys - 1) t = 0;
    for (int o = 0; o < kObjects; ++o) UpdateObject(scene.objects[o], t + 0.01f);
  }
  state.SetItemsProcessed(state.iterations() * kObjects * kVertices);
}
BENCHMARK(BM_BlendedUpdate);

// Pre-decoding n objects of one triangle each, no two alike: the search for instances tests
// each object against the earlier ones of its geometry only, so the cost should grow with n.
void BM_PredecodeManyObjects(benchmark::State& state) {
  const int objects = int(state.range(0));
  V3dDocument doc;
  doc.endTicks = 4800;
  for (int o = 0; o < objects; ++o) {
    V3dMesh mesh;
    float y = float(o);
    mesh.positions = {0, y, 0, 1, y, 0, 0, y + 1, 0};
    mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.faces = {0, 1, 2};
    V3dTrack<V3dObjectKey> object;
    object.name = "triangle" + std::to_string(o);
    V3dObjectKey key;
    key.kind = kKeyTopology;
    key.mesh = o;
    object.keys.push_back(key);
    doc.meshes.push_back(std::move(mesh));
    doc.objects.push_back(std::move(object));
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!WriteV3d(doc, {.vertexEncoding = 0}, bytes, error)) return state.SkipWithError(error.c_str());
  LoadAndPredecode(state, bytes);
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_PredecodeManyObjects)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"predecode_arithmetic_vs_floats", "BM_Predecode/3/real_time", "BM_Predecode/0/real_time"},
       {"predecode_arithmetic_vs_raw_bits", "BM_Predecode/3/real_time", "BM_Predecode/2/real_time"}});
}
