// SceneRenderer: what all scenes share for drawing. This file holds the part the scene data
// needs: the texture manager that serves material maps, the aspect ratio cameras read and the
// packed-data decoder that all mesh decoding shares (created on first use). Vertex memory,
// spans and the frame's draw join it with the renderer.
#pragma once

#include "scene/packed_decoder.h"

class TextureManager;

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer() { delete decoder; }
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void SetAspect(float value) { aspect = value; }
  PackedDecoder& Decoder() {
    if (!decoder) decoder = new PackedDecoder;
    return *decoder;
  }

  TextureManager* textureManager = nullptr;
  PackedDecoder* decoder = nullptr;
  float aspect = 1.0f;
};
