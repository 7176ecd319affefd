// Shader: how one mesh object is drawn — how many passes it takes and with which sort keys they
// enter the render queue, which per-vertex data its span of the vertex buffer holds, and which
// GL state each pass uses. The scene engine calls these operations at fixed points of a frame:
// MakePassKeys in the object update, FillVertices when the geometry was reloaded, Setup (or
// SetupRepeat for the same material and pass as the entry before) before each pass, and Restore
// when the next queue entry's shader is of another kind or the queue ends.
//
// Between Setup and Restore the GL state belongs to the shader. Consecutive entries of one kind
// are not separated by Restore, so Setup must set every state it depends on.
//
// The scene side owns this interface and calls it through the virtual table; the kinds are
// written in the shader library (vae_shader), which links the scene library for the records.
#pragma once

#include <cstdint>

class Scene;
class SceneRenderer;
struct SceneObject;

enum ShaderKind : int32_t {
  kShaderWire = 0,
  kShaderMultiBase = 1,
  kShaderBump = 2,
  kShaderBump2 = 3,
  kShaderCrystal = 4,
  kShaderFur = 5,
  kShaderGlass = 6,
  kShaderMembrane = 7,
  kShaderTonal = 8,
  kShaderWater = 9,
  kShaderGL1Glass = 10,
  kShaderGL1Opacity = 11,
  kShaderGL1Texture = 12,
  kShaderARBEnv = 13,
};

class Shader {
 public:
  Shader(int32_t k, SceneRenderer* r) : kind(k), renderer(r) {}
  virtual ~Shader() = default;
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  virtual int32_t FloatsPerVertex() = 0;
  // Writes the object's passCount and passKeys for this frame.
  virtual void MakePassKeys(SceneObject& object, float t, Scene& scene) = 0;
  virtual void Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) = 0;
  // source is the object whose working vertices are current (the master of an instance).
  virtual void FillVertices(const SceneObject& source, uint8_t* destination) = 0;
  virtual void Restore() = 0;
  virtual void SetupRepeat(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
    Setup(pass, object, scene, vertices);
  }

  int32_t kind;
  SceneRenderer* renderer;
};
