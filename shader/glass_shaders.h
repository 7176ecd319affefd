// Glass-like and liquid surfaces, chosen by the words "glass", "water" and "crystal" after the
// material name's marker.
//
// Glass: a two-layer fixed-function glass drawn after every opaque object (group 0xE): the
// body blended by its alpha, then the reflection added on top. A two-sided material draws its
// front faces (passes 0, 1) and then its back faces (passes 2, 3).
//
// Water: three passes in group 0xA, after the opaque surfaces: depth only; the background
// tinted while a per-pixel Fresnel term goes into destination alpha; the environment's
// reflection along the per-pixel reflected eye vector mixed over the background by that term.
// The normal map is a ripple simulation run on the processor and shared by every water object,
// stepped at most every 0.05 s of scene time (water_simulation.h).
//
// Crystal: one opaque pass (group 0x2) that shows the environment cube map along the view ray,
// red, green and blue each from its own unit. Its vertex program also puts out the reflected
// ray (unit 0) and a Fresnel weight (primary colour), which the combiners leave unused.
//
// Vertex layouts (floats): Glass 8 (position, normal, channel 0); Water 8 (position, channel 0,
// four zeros); Crystal 8 (position, normal, two zeros).
#pragma once

#include "shader/shader.h"

class SceneShaders;
struct SharedWater;
struct Texture;

class GlassShader : public Shader {
 public:
  explicit GlassShader(SceneRenderer* r) : Shader(kShaderGlass, r) {}
  int32_t FloatsPerVertex() override { return 8; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;
};

// The water texture made again from the simulation's normal map (after the simulation was put
// back to an earlier state); nothing before the texture or the buffers exist.
void ReloadWaterTexture(const SharedWater& water);

class WaterShader : public Shader {
 public:
  // The first water shader of the renderer loads the two vertex programs and creates the water
  // texture; the simulation buffers live while any water shader does.
  WaterShader(SceneRenderer* r, SceneShaders& shared);
  ~WaterShader() override;
  int32_t FloatsPerVertex() override { return 8; }
  // Also steps the shared simulation (at most once per 0.05 s of scene time) and uploads the
  // new normal map.
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;

  float fresnelGain[4] = {0.5f, 0.5f, 0.5f, 0.5f};  // alpha never read
  float tintColour[4] = {0.4f, 0.5f, 0.4f, 1.0f};   // alpha never read
  Texture* normalizationCubeMap = nullptr;

 private:
  SharedWater& water_;
};

class CrystalShader : public Shader {
 public:
  // The first crystal shader loads the vertex program and the vertex state program.
  CrystalShader(SceneRenderer* r, SceneShaders& shared);
  int32_t FloatsPerVertex() override { return 8; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;

  float eta = 1.0f;
  float dispersion = 0.0f;
  float fresnelScale = 200.0f;

 private:
  SceneShaders& shared_;
};
