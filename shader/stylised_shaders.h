// Stylised shaders, chosen by the words "tonal" and "fur" after the material name's marker.
//
// Tonal: hatching in one opaque pass. A vertex program turns up to four lights into one tone
// per vertex, 0.5 + 0.5 x (sum of the squared cosines) / light count; the tone picks, through a
// 16-texel ramp, the weights of three hatching patterns (the red, green and blue channels of
// the tonal map "ll0.png"), and the top of the ramp is plain paper. The result is tinted with
// the material's diffuse colour.
//
// Fur: 16 passes of the same surface, the first the surface itself (group 0x1), the others
// shells pushed pass / 64 of the object's half size out along the normals (group 0x2, after
// every opaque surface) and added with falling opacity 1 - pass / 8, so shells 8 to 15 add
// nothing; the shells write no depth.
//
// Both draw from the standard layout (8 floats: position, normal, channel 0). Their vertex
// programs and the tonal textures are made in the first frame of the first object of the class
// (which the composition draws while loading) and kept while the renderer lives (the programs
// in its SceneShaders), so that nothing is compiled or loaded during playback.
#pragma once

#include "shader/shader.h"

class SceneShaders;
struct Texture;

class TonalShader : public Shader {
 public:
  TonalShader(SceneRenderer* r, SceneShaders& shared);
  int32_t FloatsPerVertex() override { return 8; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  // Same material: only the arrays and the per-object constants change.
  void SetupRepeat(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;

 private:
  SceneShaders& shared_;
  // The shared textures as the renderer's texture manager hands them out (a cache hit after
  // the first shader).
  Texture* hatching_ = nullptr;
  Texture* ramp_ = nullptr;
};

class FurShader : public Shader {
 public:
  FurShader(SceneRenderer* r, SceneShaders& shared);
  int32_t FloatsPerVertex() override { return 8; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;

 private:
  SceneShaders& shared_;
  // How far out shell 8 lies, for the vertices last measured.
  float reach_ = 0;
  const float* measuredVertices_ = nullptr;
  int32_t measuredCount_ = -1;
};
