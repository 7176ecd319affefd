// The GL calls of the vertex program tests, made through the layer as drawing code makes them
// (platform/gl/gl.h redirects these names), so the tests cover the layer's hooks too.
#pragma once

#include "platform/gl/entry_points.h"
#include "platform/gl/layer_calls.h"
#include "platform/gl/vertex_program.h"

inline bool VpTestInitLayer() { return glLayerInit(); }
inline GLenum VpTestError() { return layer_glGetError(); }
inline void VpTestClientState(GLenum array, bool enable) {
  if (enable) {
    layer_glEnableClientState(array);
  } else {
    layer_glDisableClientState(array);
  }
}
inline void VpTestMatrixMode(GLenum mode) { layer_glMatrixMode(mode); }
// Draws run the vertex program hook but not the fragment emulation's: the tests read results
// through a fragment program of their own, which that emulation would switch off.
inline void VpTestDrawArrays(GLenum mode, GLint first, GLsizei count) {
  VertexProgramBeforeDraw();
  glDrawArrays(mode, first, count);
}
