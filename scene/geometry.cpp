#include "scene/geometry.h"

#include <algorithm>
#include <cstring>

#include "platform/gl/gl.h"
#include "platform/os/profiler.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "scene/scene_renderer.h"
#include "scene/shader.h"

namespace {

// A span holds the object's vertices in its shader's layout and after them its index list, so
// a draw reads both from vertex memory (which the GL layer hands the driver as buffers).
int32_t VertexBytes(const SceneObject& object, int32_t vertices) {
  return object.shader->FloatsPerVertex() * vertices * 4;
}

int32_t SpanBytes(const SceneObject& object, int32_t vertices, int32_t faces) {
  return VertexBytes(object, vertices) + 3 * faces * int32_t(sizeof(uint16_t));
}

// The span is sized for the largest topology the object's track holds, so a later topology
// with more vertices or faces still fits in it (a span never grows).
int32_t LargestSpanBytes(const SceneObject& source, const SceneObject& object) {
  int32_t vertices = std::max(source.vertexCount, object.vertexCount);
  int32_t faces = std::max(source.faceCount, object.faceCount);
  const Track* track = source.track;
  for (int32_t i = 0; track && i < track->keyCount; ++i)
    if (track->keys[i].kind == kKeyTopology) {
      TopologyHeader header = ReadTopologyHeader(track->keys[i].payload);
      vertices = std::max(vertices, int32_t(header.vertexCount));
      faces = std::max(faces, int32_t(header.faceCount));
    }
  return SpanBytes(object, vertices, faces);
}

int32_t NewSpan(SceneObject& object) {
  return object.renderer->AllocateSpan(LargestSpanBytes(object.master ? *object.master : object, object));
}

}  // namespace

int32_t BuildIndexList(SceneObject& object) {
  int32_t count = 3 * object.faceCount;
  // An existing list is returned unchecked, so code that changes the faces has to drop the list
  // for the new indices to be seen.
  if (object.indexList) return count;
  object.indexList = new uint16_t[size_t(count) + 1];
  Profiler::Begin("03Index list");
  for (int32_t i = 0; i < count; ++i) object.indexList[i] = uint16_t(object.faces[i]);
  Profiler::End("03Index list");
  return count;
}

bool DrawPass(SceneObject& object, Scene& scene, float, int32_t pass, bool repeat) {
  if (!object.track || !object.material || !object.shader || !object.renderer || !object.visible) return false;
  SceneRenderer& renderer = *object.renderer;
  if (object.master) {
    SceneObject& master = *object.master;
    if (master.span == 0) master.span = NewSpan(object);
    object.span = master.span;
  } else if (object.span == 0) {
    object.span = NewSpan(object);
  }
  // A span sized by another shader's layout (the master's, or this object's before a new
  // material) may be too small for this one's vertices: such a span is replaced.
  SceneObject& source = object.master ? *object.master : object;
  int32_t needed = SpanBytes(object, source.vertexCount, source.faceCount);
  if (renderer.spans[object.span].size < needed) {
    object.span = NewSpan(object);
    if (object.master) object.master->span = object.span;
  }
  if (!renderer.IsValid(object.span)) object.geometryDirty = true;
  uint8_t* address = renderer.PlaceSpan(object.span);
  VertexSpan& span = renderer.spans[object.span];
  bool reloaded = false;
  if (object.geometryDirty) {
    Profiler::Begin("91Geometry reload");
    object.shader->FillVertices(source, address);
    span.indexOffset = VertexBytes(object, source.vertexCount);
    span.indexCount = BuildIndexList(source);
    std::memcpy(address + span.indexOffset, source.indexList, size_t(span.indexCount) * sizeof(uint16_t));
    Profiler::End("91Geometry reload");
    object.geometryDirty = false;
    reloaded = true;
  }
  // What the span holds is drawn: an instance draws the vertices and faces its master wrote.
  const int32_t indexCount = span.indexCount;
  const uint16_t* indices = reinterpret_cast<const uint16_t*>(address + span.indexOffset);
  Profiler::Count("07Polys", indexCount / 3);
  Profiler::Count("09Vertices", object.vertexCount);

  Profiler::Begin("0AGLStuff");
  const float* m = object.transform;
  float* g = object.glMatrix;
  g[0] = m[0], g[1] = m[1], g[2] = m[2], g[3] = 0;
  g[4] = m[3], g[5] = m[4], g[6] = m[5], g[7] = 0;
  g[8] = m[6], g[9] = m[7], g[10] = m[8], g[11] = 0;
  g[12] = m[9], g[13] = m[10], g[14] = m[11], g[15] = 1;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(g);
  Profiler::End("0AGLStuff");

  bool twoSided = object.material->twoSided;
  if (twoSided) glDisable(GL_CULL_FACE);
  Profiler::Begin("50Shader setup");
  if (repeat) object.shader->SetupRepeat(pass, object, scene, address);
  else object.shader->Setup(pass, object, scene, address);
  Profiler::End("50Shader setup");

  Profiler::Begin("02Gl faces");
  if (glDrawRangeElementsEXT)
    glDrawRangeElementsEXT(GL_TRIANGLES, 0, GLuint(object.vertexCount), indexCount, GL_UNSIGNED_SHORT, indices);
  else
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
  Profiler::End("02Gl faces");
  renderer.MarkDrawn(object.span);

  Profiler::Begin("0AGLStuff");
  if (twoSided) glEnable(GL_CULL_FACE);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  Profiler::End("0AGLStuff");
  return reloaded;
}
