// Per-pixel lit bump mapping: one pass per light of the object (at most four), the first one
// opaque with the scene's ambient light on the base, every further one added (GL_ONE, GL_ONE)
// on exactly the pixels of the first (depth function GL_EQUAL). An NV vertex program turns the
// light direction (and for Bump the half vector) into the vertex's tangent space; units 2 and 3
// renormalise them per pixel through the normalization cube map, and the register combiners
// take their dot products with the normal map on unit 1.
//
//   Bump:  self-shadow x (N.L x light x base + specular mask x (N.H)^16 x light)
//   Bump2: N.L x light x base x detail (the detail map on unit 3; no specular)
//
// Vertex layout (16 floats, 64 bytes): position, normal, channels 0 and 1, binormal, tangent.
// The binormal feeds attribute 1, the tangent attribute 3.
//
// Shared per class and renderer: the vertex program (kept in the renderer's SceneShaders) and
// the 256-texel normalization cube map (one texture for both classes through the texture
// manager's cache; each shader holds a reference). They are made when the shader is
// constructed for a scene with a texture manager, else at its first setup.
#pragma once

#include "shader/shader.h"

class SceneShaders;

class BumpShader : public Shader {
 public:
  BumpShader(SceneRenderer* r, SceneShaders& shared);
  ~BumpShader() override;
  int32_t FloatsPerVertex() override { return 16; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  // Same material and pass: only the arrays and the object-space light and camera change.
  void SetupRepeat(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;

 private:
  SceneShaders& shared_;
  Texture* cubeMap_ = nullptr;
};

class Bump2Shader : public Shader {
 public:
  Bump2Shader(SceneRenderer* r, SceneShaders& shared);
  ~Bump2Shader() override;
  int32_t FloatsPerVertex() override { return 16; }
  void MakePassKeys(SceneObject& object, float t, Scene& scene) override;
  void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) override;
  void FillVertices(const SceneObject& source, uint8_t* destination) override;
  void Restore() override;

 private:
  SceneShaders& shared_;
  Texture* cubeMap_ = nullptr;
};

// What both classes share (bump_shader.cpp).

// position, normal, channel 0, channel 1, binormal, tangent
void FillTangentLayout(const SceneObject& source, uint8_t* destination);
// The program stored in *name, loaded from text unless it was loaded already.
void PrepareBumpProgram(const char* text, uint32_t* name);
// The shared normalization cube map, one reference more; null without a texture manager.
Texture* AcquireNormalizationCubeMap(SceneRenderer* renderer);
void ReleaseNormalizationCubeMap(SceneRenderer* renderer, Texture* cubeMap);
// Binds and enables the program; c[33], c[34], c[40], c[41] for the pass's light; tracks the
// texture matrices of units 0 and 1 at c[8] and c[12].
void SetBumpProgramConstants(uint32_t program, int32_t pass, const SceneObject& object, const Scene& scene);
// c[40] and c[41] alone, with this object's inverse transform.
void SetObjectSpaceEyeAndLight(int32_t pass, const SceneObject& object, const Scene& scene);
// Vertex, normal, attribute 1 and 3 arrays, and the coordinate arrays of units 0 and 1 (the
// channels of slots 0 and 3).
void PointBumpArrays(const SceneObject& object, uint8_t* vertices);
// Units 0 (base, or the missing-map line) and 1 (bump) with their texture matrices.
void BindBumpMaps(const SceneObject& object);
// Pass 0 opaque with depth writes and GL_LESS; later passes added on the pixels of the first.
void SetBumpPassBlending(int32_t pass);
// What both restores undo besides the texture targets of units 2 and 3.
void RestoreBumpCommon();
