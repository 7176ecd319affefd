/*
 * Ties the shader library to one renderer, which owns the shared state that InstallShaders
 * creates. Choose passes that state to the shader choice, and ReleaseGl deletes the GL objects in
 * it. BeginWarmUp and EndWarmUp form a pair: water steps made between them are undone.
 */
#include "shader/scene_shaders.h"

#include <memory>

#include "platform/gl/gl.h"
#include "scene/scene_renderer.h"
#include "shader/glass_shaders.h"
#include "shader/shader.h"

void SceneShaders::Choose(SceneObject& object, const GlCapabilities& capabilities) {
  ChooseShader(object, capabilities, *this);
}

void SceneShaders::ReleaseGl() {
  for (uint32_t* name : {&bumpProgram, &bump2Program, &crystalProgram, &cameraInObjectSpaceProgram, &furProgram,
                         &tonalProgram, &water.reflectionProgram, &water.fresnelProgram}) {
    // Zero means not loaded, so a second call deletes nothing.
    if (*name) glDeleteProgramsNV(1, name);
    *name = 0;
  }
  if (water.texture) glDeleteTextures(1, &water.texture);
  water.texture = 0;
}

void SceneShaders::BeginWarmUp() { waterBeforeWarmUp_ = CopyWaterSimulation(water.simulation); }

void SceneShaders::EndWarmUp() {
  // The texture shows the simulation's state, so it is made again once the earlier state is back.
  if (RestoreWaterSimulation(water.simulation, waterBeforeWarmUp_)) ReloadWaterTexture(water);
  waterBeforeWarmUp_ = WaterSimulationCopy{};
}

SceneShaders& InstallShaders(SceneRenderer& renderer) {
  auto shaders = std::make_unique<SceneShaders>();
  // Taken before the move; the object stays at the same heap address, so the reference holds while
  // the renderer keeps it.
  SceneShaders& installed = *shaders;
  renderer.shading = std::move(shaders);
  return installed;
}
