// The shaders that need no vertex programs: Wire (the fallback), GL1Texture, GL1Opacity and
// ARBEnv (plain multitexturing with GL lighting), and MultiBase, the standard shader of a
// GeForce3-class card, which combines up to four texture slots with the lit colour in two
// general register combiners. None keeps state beyond the GL state between setup and restore.
//
// Vertex layouts (floats): Wire 4 (position, 0); GL1Texture, GL1Opacity, ARBEnv 8 (position,
// normal, channel 0); MultiBase 12 (position, normal, channels 0 and 1, two zeros, which is
// where a slot using channel 2 reads).
#pragma once

#include "shader/shader.h"

class WireShader : public Shader {
 public:
  explicit WireShader(SceneRenderer* r) : Shader(kShaderWire, r) {}
  int32_t FloatsPerVertex() override { return 4; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;
};

class GL1TextureShader : public Shader {
 public:
  explicit GL1TextureShader(SceneRenderer* r, int32_t k = kShaderGL1Texture) : Shader(k, r) {}
  int32_t FloatsPerVertex() override { return 8; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;
};

// Two passes: the nearly opaque texels (alpha > 0.9) with depth writes, then the translucent
// ones blended over them without depth writes.
class GL1OpacityShader : public GL1TextureShader {
 public:
  explicit GL1OpacityShader(SceneRenderer* r) : GL1TextureShader(r, kShaderGL1Opacity) {}
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void Restore() override;
};

// The lit base texture plus a reflection on unit 1: a cube map by reflection vectors turned
// into the world by the camera basis, or a sphere map.
class ARBEnvShader : public Shader {
 public:
  explicit ARBEnvShader(SceneRenderer* r) : Shader(kShaderARBEnv, r) {}
  int32_t FloatsPerVertex() override { return 8; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;
};

// colour = base x detail x (light map x primary, or the lit colour) + env x specularity mask
//          + specular (or, with a light map, emission) masked by the specularity map or the base;
// alpha  = the base alpha with an opacity map, else 1.
class MultiBaseShader : public Shader {
 public:
  explicit MultiBaseShader(SceneRenderer* r) : Shader(kShaderMultiBase, r) {}
  int32_t FloatsPerVertex() override { return 12; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  // Same material and pass: only the lights and the array pointers change.
  void SetupRepeat(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;
};

// Cube map: reflection vectors on S, T and R and the camera basis as texture matrix, so the
// reflection stays fixed in the world; a 2D map: sphere map on S and T with matrix, or the
// identity when matrix is null. The unit is left active.
void SetUpEnvironmentUnit(int32_t unit, Texture* texture, const Scene& scene, const float* matrix);
