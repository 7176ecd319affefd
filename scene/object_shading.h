// How the scene data reaches the shader choice without depending on the shader library: the
// shaders are written against the scene records (and the scene side calls them through
// scene/shader.h), so the shader module fills this entry at start-up. With it left empty an
// object simply has no shader, which is all the data side and its tests need.
#pragma once

struct GlCapabilities;
struct SceneObject;

struct ObjectShading {
  // ChooseShader: deletes the object's shader and picks a new one from its material and what
  // the context offers.
  void (*choose)(SceneObject& object, const GlCapabilities& capabilities) = nullptr;
};

extern ObjectShading gObjectShading;
