// The GL calls of the vertex program tests, made through the layer as drawing code makes them
// (platform/gl/gl.h redirects these names), so the tests cover the layer's hooks too.
#pragma once

#include "platform/gl/entry_points.h"
#include "platform/gl/layer_calls.h"
#include "platform/gl/vertex_program.h"

inline bool vpTestInitLayer() { return glLayerInit(); }
inline GLenum vpTestError() { return layer_glGetError(); }
inline void vpTestClientState(GLenum array, bool enable) {
  if (enable) {
    layer_glEnableClientState(array);
  } else {
    layer_glDisableClientState(array);
  }
}
inline void vpTestMatrixMode(GLenum mode) { layer_glMatrixMode(mode); }
// Draws run the vertex program hook but not the fragment emulation's: the tests read results
// through a fragment program of their own, which that emulation would switch off.
inline void vpTestDrawArrays(GLenum mode, GLint first, GLsizei count) {
  vertexProgramBeforeDraw();
  glDrawArrays(mode, first, count);
}
