/*
 * Lists the passes of a scene's visible objects, sorts them by key and draws them, calling Restore
 * on a shader only when the next one is of another kind. Build, sort and walk have to run in that
 * order, as they share the scene's preallocated queue, and the walk needs the terminator to
 * restore the last shader.
 */
#include "scene/render_queue.h"

#include <algorithm>

#include "scene/geometry.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "scene/shader.h"

void BuildRenderQueue(Scene& scene) {
  scene.queueLength = 0;
  // The last place is the terminator's.
  int32_t room = scene.queueCapacity - 1;
  for (int32_t i = 0; i < scene.objectCount; ++i) {
    SceneObject& object = scene.objects[i];
    if (!object.visible || !object.shader) continue;
    for (int32_t j = 0; j < object.passCount && scene.queueLength < room; ++j)
      scene.queue[scene.queueLength++] = RenderQueueEntry{&object, object.passKeys[j], j};
  }
  if (scene.queueCapacity > 0) scene.queue[scene.queueLength++] = RenderQueueEntry{nullptr, 0xFFFFFFFFu, 0};
}

void SortRenderQueue(Scene& scene) {
  std::sort(scene.queue, scene.queue + scene.queueLength,
            [](const RenderQueueEntry& a, const RenderQueueEntry& b) { return a.key < b.key; });
}

void WalkRenderQueue(Scene& scene, float t) {
  Shader* current = nullptr;
  const Material* lastMaterial = nullptr;
  int32_t lastPass = -1;
  for (int32_t i = 0; i < scene.queueLength; ++i) {
    const RenderQueueEntry& entry = scene.queue[i];
    // Clearing the material and pass together with the shader keeps the first draw of the next
    // kind from passing as a repeat, so it gets its full setup.
    if (current && (!entry.object || entry.object->shader->kind != current->kind)) {
      current->Restore();
      current = nullptr;
      lastMaterial = nullptr;
      lastPass = -1;
    }
    if (!entry.object) continue;
    SceneObject& object = *entry.object;
    bool repeat = object.material == lastMaterial && entry.pass == lastPass;
    DrawPass(object, scene, t, entry.pass, repeat);
    current = object.shader;
    lastMaterial = object.material;
    lastPass = entry.pass;
  }
}
