// Scene files from arbitrary bytes: load, pre-decode every object, then evaluate cameras,
// lights and objects at a few times. Seeds: fuzz/scene/seeds, written by v3dc in each vertex
// encoding from a description with every key kind.
#include <cstdio>

#include "scene/scene.h"
#include "scene/scene_renderer.h"
#include "tests/scene/memory_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader reports every step on the console; the fuzzer's own output goes to stderr.
  if (!freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SceneRenderer renderer;
  Scene scene(&renderer);
  MemoryFile file(data, size);
  if (!scene.Load(&file)) return 0;
  scene.Predecode();
  for (float t : {0.0f, 0.37f, 1.0f, 2.5f, 1000.0f}) {
    for (int32_t c = -1; c < scene.cameraCount && c < 8; ++c) {
      scene.SelectCamera(c);
      Camera& camera = scene.CurrentCamera();
      float drawn = MapSceneTime(scene, camera, t);
      EvaluateCamera(camera, drawn);
    }
    for (int32_t i = 0; i < scene.lightCount; ++i) EvaluateLight(scene.lights[i], t);
    for (int32_t i = 0; i < scene.objectCount; ++i) UpdateObject(scene.objects[i], t);
  }
  return 0;
}
