// Shader: how one mesh object is drawn — how many passes it takes and with which sort keys they
// enter the render queue, which per-vertex data its span of the vertex buffer holds, and which
// GL state each pass uses. The scene engine calls these operations at fixed points of a frame:
// makePassKeys in the object update, fillVertices when the geometry was reloaded, setup (or
// setupRepeat for the same material and pass as the entry before) before each pass, and restore
// when the next queue entry's shader is of another kind or the queue ends.
//
// Between setup and restore the GL state belongs to the shader. Consecutive entries of one kind
// are not separated by restore, so setup must set every state it depends on.
//
// The operations only need this header: the scene side (vae_scene) calls them through the
// virtual table, and the shader library (vae_shader) links the scene library for the records.
#pragma once

#include <cstdint>

class Material;
class Scene;
struct Texture;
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

// "Wire", "MultiBase", ... by kind; null outside 0 ... 13.
const char* shaderKindName(int32_t kind);

class Shader {
 public:
  Shader(int32_t k, SceneRenderer* r) : kind(k), renderer(r) {}
  virtual ~Shader() = default;
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  virtual int32_t floatsPerVertex() = 0;
  // Writes the object's passCount and passKeys for this frame.
  virtual void makePassKeys(SceneObject& object, float t, Scene& scene) = 0;
  virtual void setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) = 0;
  // source is the object whose working vertices are current (the master of an instance).
  virtual void fillVertices(const SceneObject& source, uint8_t* destination) = 0;
  virtual void restore() = 0;
  virtual void setupRepeat(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
    setup(pass, object, scene, vertices);
  }

  int32_t kind;
  SceneRenderer* renderer;
};

// Deletes the object's shader and picks a new one from its material, printing the choice.
void chooseShader(SceneObject& object);
// ((x | pass << 16) << 4) | group | kind, x the exclusive-or of the four textures' ids (0 for a
// missing texture). The group is the top four bits; the queue sorts ascending.
uint32_t makeSortKey(uint32_t group, int32_t pass, const Texture* t0, const Texture* t1,
                     const Texture* t2, const Texture* t3, int32_t kind);
// GL lights 0 ... 7 from the scene's lights that have tracks, positioned in camera space.
void applyLights(SceneObject& object);
// The object's light list: the scene's first four lights.
void collectLights(SceneObject& object);
// Ambient and diffuse white (colour comes from textures and combiners), the material's
// specular, shininess (glossiness * 100) and emission, on both faces.
void applyMaterial(const Material& material);
// Loads an NV vertex program (or vertex state program) into a new name stored in *name; a
// program that does not load is a fatal stop after its error lines.
void loadVertexProgram(const char* text, uint32_t* name, bool isStateProgram);

// Makes the scene side create, run and delete shaders through the functions above (the scene
// library does not link this one). Call before the first scene is pre-decoded.
void installShaders();
