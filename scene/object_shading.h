// How the scene data reaches the shaders without depending on them: shaders are written
// against the scene records, so the shader module fills these entries at start-up. With an
// entry left empty an object simply has no shader, which is all the data side and its tests
// need.
#pragma once

#include <cstdint>

class Shader;
class Scene;
struct SceneObject;

struct ObjectShading {
  // chooseShader: deletes the object's shader and picks a new one from its material.
  void (*choose)(SceneObject& object) = nullptr;
  // The shader's makePassKeys for this frame.
  void (*makePassKeys)(SceneObject& object, float t, Scene& scene) = nullptr;
  // Deletes a shader through its virtual destructor.
  void (*destroy)(Shader* shader) = nullptr;
};

extern ObjectShading gObjectShading;
