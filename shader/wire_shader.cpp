/*
 * Draws an object as white outlines in one fixed-function pass; Setup changes GL state that
 * Restore puts back after the draw.
 */
#include "platform/gl/gl.h"
#include "scene/scene_object.h"
#include "shader/fixed_function_shaders.h"
#include "shader/vertex_layouts.h"

void WireShader::MakePassKeys(SceneObject& object, float, Scene&) {
  object.passCount = 1;
  object.passKeys[0] = 0;
}

void WireShader::Setup(int32_t, SceneObject&, Scene&, uint8_t* vertices) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glColor3f(1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Three floats fill 12 of each 16-byte stride, so the stride must match what FillPositionLayout
  // writes.
  glVertexPointer(3, GL_FLOAT, 16, vertices);
}

void WireShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillPositionLayout(source, destination);
}

void WireShader::Restore() {
  // Polygon mode is context-wide; left at GL_LINE, later objects would be outlines too.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisableClientState(GL_VERTEX_ARRAY);
}
