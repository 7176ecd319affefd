// SceneRenderer: what all scenes share for drawing: the texture manager that serves material
// maps, the aspect ratio cameras read, the context's capabilities and the object shading that
// chooses shaders with them, the packed-data decoder that all mesh decoding shares (created on
// first use), the vertex buffer with its spans (vertex_memory.cpp) and the frame's draw of a
// scene (scene_render.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gl/gl_capabilities.h"
#include "scene/object_shading.h"
#include "scene/packed_decoder.h"
#include "scene/vertex_memory.h"

class Scene;
class TextureManager;

class SceneRenderer {
 public:
  SceneRenderer() = default;
  // Frees the buffer without GL calls when Destroy did not run.
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void SetAspect(float value) { aspect = value; }
  PackedDecoder& Decoder() {
    if (!decoder) decoder = new PackedDecoder;
    return *decoder;
  }

  // Reads the context's capabilities for the shader choice. Preferred memory type
  // (VertexMemoryType) and size in bytes; falls back to AGP, then system memory, which always
  // works.
  bool Create(int32_t type, int32_t size);
  void BeginFrame();
  // Flushes the range and waits for the frame's drawing (glFinish).
  void EndFrame();
  // Draws the scene for local time t into the current frame buffer.
  void Draw(Scene& scene, float t);
  // A span larger than the buffer, or a 10000th span, is fatal.
  int32_t AllocateSpan(int32_t bytes);
  // Where the span's data goes; the caller writes it when the span was not valid before.
  uint8_t* PlaceSpan(int32_t handle);
  void MarkDrawn(int32_t handle) { spans[handle].state = 2; }
  bool IsValid(int32_t handle) const { return spans[handle].state == 2; }
  // The steps of EndFrame, then frees the shading's GL objects, the buffer and the decoder.
  void Destroy();

  TextureManager* textureManager = nullptr;
  GlCapabilities capabilities;
  // Kept until the renderer is deleted: shaders of scenes that outlive Destroy still point at it.
  std::unique_ptr<ObjectShading> shading;
  PackedDecoder* decoder = nullptr;
  uint8_t* memoryBase = nullptr;
  float aspect = 1.0f;
  bool varActive = false;
  int32_t fillOffset = 0;
  int32_t memoryType = kSystemMemory;
  int32_t capacity = 0;
  VertexSpan spans[kMaxVertexSpans];
  int32_t spanCount = 0;
  int32_t frameCounter = 0;

 private:
  void FreeBuffer();
};
