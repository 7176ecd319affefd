// Geometry upload and drawing: one pass of one object. The object gets a span of the vertex
// buffer (an instance shares its master's), its shader writes the vertices into it only when
// they changed or a flush lost them, the 16-bit index list is built once per topology, and the
// indexed triangles are drawn under the object's transform with the pass's shader set-up.
#pragma once

#include <cstdint>

class Scene;
struct SceneObject;

// True when the vertices were written this time. Draws nothing (false) for an object without
// track, material, shader or renderer, or an invisible one.
bool DrawPass(SceneObject& object, Scene& scene, float t, int32_t pass, bool repeat);
// 3 * faceCount: the low 16 bits of each face's indices, built on first use.
int32_t BuildIndexList(SceneObject& object);
