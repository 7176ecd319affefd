// The material shaders: the kinds of scene/shader.h and what they share (choice from the
// material, sort keys, lights, material colours, vertex programs).
#pragma once

#include <cstdint>

#include "scene/shader.h"

class Material;
class SceneShaders;
struct GlCapabilities;
struct Texture;

// Deletes the object's shader and picks a new one from its material and the context's
// capabilities, printing the choice; the shaders share what they make through `shared`.
void ChooseShader(SceneObject& object, const GlCapabilities& capabilities, SceneShaders& shared);
// ((x | pass << 16) << 4) | group | kind, x the exclusive-or of the four textures' ids (0 for a
// missing texture). The group is the top four bits; the queue sorts ascending.
uint32_t MakeSortKey(uint32_t group, int32_t pass, const Texture* t0, const Texture* t1,
                     const Texture* t2, const Texture* t3, int32_t kind);
// GL lights 0 ... 7 from the scene's lights that have tracks, positioned in camera space.
void ApplyLights(SceneObject& object);
// The object's light list: the scene's first four lights.
void CollectLights(SceneObject& object);
// Ambient and diffuse white (colour comes from textures and combiners), the material's
// specular, shininess (glossiness * 100) and emission, on both faces.
void ApplyMaterial(const Material& material);
// Loads an NV vertex program (or vertex state program) into a new name stored in *name; a
// program that does not load is a fatal stop after its error lines.
void LoadVertexProgram(const char* text, uint32_t* name, bool isStateProgram);
