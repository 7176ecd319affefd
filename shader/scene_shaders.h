// SceneShaders: the shader library's side of one scene renderer — the choice of a shader for
// each object, and what the shader kinds share while the renderer lives: their vertex program
// names, the water simulation with its normal map texture, and whether the tonal hatching
// images were found. The renderer owns it (InstallShaders), and a renderer lives within one GL
// context, so nothing made here is ever used in a context that did not make it: a new context
// may reuse the names.
#pragma once

#include <cstdint>

#include "scene/object_shading.h"
#include "shader/water_simulation.h"

class SceneRenderer;

// The ripples every water object of the renderer shows (glass_shaders.h): the buffers live
// while any water shader does; the texture and programs from the first one that can draw.
struct SharedWater {
  WaterSimulation simulation;
  uint32_t texture = 0;
  uint32_t reflectionProgram = 0;
  uint32_t fresnelProgram = 0;
  int32_t shaders = 0;
};

class SceneShaders final : public ObjectShading {
 public:
  SceneShaders() = default;
  SceneShaders(const SceneShaders&) = delete;
  SceneShaders& operator=(const SceneShaders&) = delete;

  void Choose(SceneObject& object, const GlCapabilities& capabilities) override;
  void ReleaseGl() override;
  void BeginWarmUp() override;
  void EndWarmUp() override;

  // 0 until the first shader of the kind loads it.
  uint32_t bumpProgram = 0;
  uint32_t bump2Program = 0;
  uint32_t crystalProgram = 0;
  uint32_t cameraInObjectSpaceProgram = 0;  // the crystal's vertex state program
  uint32_t furProgram = 0;
  uint32_t tonalProgram = 0;
  SharedWater water;
  // The warning that the hatching images are missing was given: the generated hatching
  // serves from then on.
  bool withoutHatchingImages = false;

 private:
  WaterSimulationCopy waterBeforeWarmUp_;
};

// Gives the renderer its shading (the shaders' choice and shared state) and returns it.
SceneShaders& InstallShaders(SceneRenderer& renderer);
