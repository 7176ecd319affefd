// The GL calls of the vertex program tests, made through the layer as drawing code makes them
// (platform/gl/gl.h redirects these names), so the tests cover the layer's hooks too.
#pragma once

#include "platform/gl/layer_calls.h"
#include "platform/gl/layer_hooks.h"

inline bool vpTestInitLayer() { return layerHookInit(); }
inline GLenum vpTestError() { return layer_glGetError(); }
inline void vpTestClientState(GLenum array, bool enable) {
  if (enable) {
    layer_glEnableClientState(array);
  } else {
    layer_glDisableClientState(array);
  }
}
inline void vpTestMatrixMode(GLenum mode) { layer_glMatrixMode(mode); }
inline void vpTestDrawArrays(GLenum mode, GLint first, GLsizei count) {
  layer_glDrawArrays(mode, first, count);
}
