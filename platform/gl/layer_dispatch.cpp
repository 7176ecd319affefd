// The redirected core calls: each runs the layer's hook and then, unless the hook consumed it,
// the driver's call of the same name.
#include <cmath>

#include "platform/gl/layer_hooks.h"
#include "platform/gl/layer_state.h"
#include "platform/gl/paletted_texture.h"
#include "platform/gl/texture_shader.h"
#include "platform/gl/vertex_array_memory.h"

// The hook consumes an emulated cap such as GL_REGISTER_COMBINERS_NV. For a core cap the layer
// shadows, such as GL_FOG, it records the new value and returns false, so the driver switches it
// as well. layer_glDisable shares the hook.
void APIENTRY layer_glEnable(GLenum cap) {
  if (!LayerHookEnable(cap, true)) glEnable(cap);
}

void APIENTRY layer_glDisable(GLenum cap) {
  if (!LayerHookEnable(cap, false)) glDisable(cap);
}

// The emulations are asked first, since a cap one of them consumed in glEnable was never switched
// in the driver.
GLboolean APIENTRY layer_glIsEnabled(GLenum cap) {
  GLboolean enabled = GL_FALSE;
  if (LayerHookIsEnabled(cap, &enabled)) return enabled;
  return glIsEnabled(cap);
}

void APIENTRY layer_glEnableClientState(GLenum array) {
  if (!LayerHookClientState(array, true)) glEnableClientState(array);
}

void APIENTRY layer_glDisableClientState(GLenum array) {
  if (!LayerHookClientState(array, false)) glDisableClientState(array);
}

void APIENTRY layer_glActiveTexture(GLenum unit) {
  // GL_TEXTURE3 gives i = 3, recorded so that later shadowed calls land on the driver's unit. A
  // unit outside 0 .. kLayerTextureUnits - 1 leaves the layer's index alone, which keeps
  // units[activeUnit] in bounds, and the driver still gets the call.
  int i = int(unit) - int(GL_TEXTURE0);
  if (i >= 0 && i < kLayerTextureUnits) LayerSetActiveUnit(i);
  glActiveTexture(unit);
}

void APIENTRY layer_glClientActiveTexture(GLenum unit) {
  int i = int(unit) - int(GL_TEXTURE0);
  if (i >= 0 && i < kLayerTextureUnits) LayerSetClientActiveUnit(i);
  glClientActiveTexture(unit);
}

void APIENTRY layer_glActiveTextureARB(GLenum unit) { layer_glActiveTexture(unit); }
void APIENTRY layer_glClientActiveTextureARB(GLenum unit) { layer_glClientActiveTexture(unit); }

void APIENTRY layer_glTexEnvi(GLenum target, GLenum pname, GLint param) {
  if (target == GL_TEXTURE_SHADER_NV) return TextureShaderEnv(pname, double(param));
  // The mode is recorded for the active unit and the driver is told as well. Only this pname takes
  // write access to the state, so other environment calls do not count as changes.
  if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
    CurrentLayerState().units[CurrentLayerState().activeUnit].envMode = GLenum(param);
  glTexEnvi(target, pname, param);
}

void APIENTRY layer_glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  if (target == GL_TEXTURE_SHADER_NV) return TextureShaderEnv(pname, double(param));
  if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
    CurrentLayerState().units[CurrentLayerState().activeUnit].envMode = GLenum(param);
  glTexEnvf(target, pname, param);
}

void APIENTRY layer_glTexEnviv(GLenum target, GLenum pname, const GLint* params) {
  if (target == GL_TEXTURE_SHADER_NV) {
    double v[4] = {};
    // Only as many params are read as pname has, since the caller's array may be no longer than
    // that; the rest of v stays zero.
    for (int i = 0; i < TextureShaderEnvCount(pname); ++i) v[i] = params[i];
    return TextureShaderEnvv(pname, v);
  }
  if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
    CurrentLayerState().units[CurrentLayerState().activeUnit].envMode = GLenum(params[0]);
  glTexEnviv(target, pname, params);
}

void APIENTRY layer_glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
  if (target == GL_TEXTURE_SHADER_NV) {
    double v[4] = {};
    for (int i = 0; i < TextureShaderEnvCount(pname); ++i) v[i] = params[i];
    return TextureShaderEnvv(pname, v);
  }
  if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
    CurrentLayerState().units[CurrentLayerState().activeUnit].envMode = GLenum(params[0]);
  glTexEnvfv(target, pname, params);
}

void APIENTRY layer_glGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
  if (target != GL_TEXTURE_SHADER_NV) return glGetTexEnviv(target, pname, params);
  double v[4];
  // Only the n values reported are copied out: the rest of v is uninitialized, and the caller's
  // array may be shorter than four.
  int n = TextureShaderGetEnv(pname, v);
  for (int i = 0; i < n; ++i) params[i] = GLint(v[i]);
}

void APIENTRY layer_glGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params) {
  if (target != GL_TEXTURE_SHADER_NV) return glGetTexEnvfv(target, pname, params);
  double v[4];
  int n = TextureShaderGetEnv(pname, v);
  for (int i = 0; i < n; ++i) params[i] = GLfloat(v[i]);
}

void APIENTRY layer_glMatrixMode(GLenum mode) {
  if (!LayerHookMatrixMode(mode)) glMatrixMode(mode);
}

void APIENTRY layer_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                 const void* pixels) {
  // A proxy of a paletted image asks about the texels it will be stored as.
  if (target == GL_PROXY_TEXTURE_2D && internalformat == GL_COLOR_INDEX8_EXT)
    return glTexImage2D(target, level, GL_RGBA8, width, height, border, GL_RGBA,
                        GL_UNSIGNED_BYTE, nullptr);
  // Either sign of an indexed image leads here, so a paletted internal format with GL_RGBA texels
  // also reaches PalettedTexImage2D, which raises the error for the mismatch. The proxy test must
  // come first, because a proxy target has no binding to find a palette by and would end in
  // GL_INVALID_ENUM.
  if (format == GL_COLOR_INDEX || internalformat == GL_COLOR_INDEX8_EXT)
    return PalettedTexImage2D(target, level, internalformat, width, height, border, format, type,
                              pixels);
  glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void APIENTRY layer_glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                    GLsizei width, GLsizei height, GLenum format, GLenum type,
                                    const void* pixels) {
  if (format == GL_COLOR_INDEX)
    return PalettedTexSubImage2D(target, level, xoffset, yoffset, width, height, type, pixels);
  glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void APIENTRY layer_glDeleteTextures(GLsizei n, const GLuint* textures) {
  // GL may hand a deleted name out again, and the palettes are matched by texture name, so one
  // left behind would turn up on the new texture.
  PalettedForgetTextures(n, textures);
  glDeleteTextures(n, textures);
}

namespace {

// Colour-valued queries map [0, 1] linearly onto the positive integers, as GL does.
bool IsColorQuery(GLenum pname) {
  return pname == GL_CONSTANT_COLOR0_NV || pname == GL_CONSTANT_COLOR1_NV;
}

}  // namespace

void APIENTRY layer_glGetIntegerv(GLenum pname, GLint* params) {
  // The hook sets n and fills that many values; no emulation may answer with more than the sixteen
  // that fit here.
  double v[16];
  int n = 0;
  if (!LayerHookGet(pname, v, &n)) return glGetIntegerv(pname, params);
  // A colour of 1.0 gives 2147483647 and 0.5 gives 1073741824, as lround takes halves away from
  // zero. Other values go to the nearest integer, so 2.6 gives 3.
  for (int i = 0; i < n; ++i)
    params[i] = IsColorQuery(pname) ? GLint(std::lround(v[i] * 2147483647.0))
                                    : GLint(std::lround(v[i]));
}

void APIENTRY layer_glGetFloatv(GLenum pname, GLfloat* params) {
  double v[16];
  int n = 0;
  if (!LayerHookGet(pname, v, &n)) return glGetFloatv(pname, params);
  for (int i = 0; i < n; ++i) params[i] = GLfloat(v[i]);
}

void APIENTRY layer_glGetDoublev(GLenum pname, GLdouble* params) {
  double v[16];
  int n = 0;
  if (!LayerHookGet(pname, v, &n)) return glGetDoublev(pname, params);
  for (int i = 0; i < n; ++i) params[i] = v[i];
}

void APIENTRY layer_glGetBooleanv(GLenum pname, GLboolean* params) {
  double v[16];
  int n = 0;
  if (!LayerHookGet(pname, v, &n)) return glGetBooleanv(pname, params);
  for (int i = 0; i < n; ++i) params[i] = v[i] != 0 ? GL_TRUE : GL_FALSE;
}

void APIENTRY layer_glBegin(GLenum mode) {
  // GL allows hardly any state changes between glBegin and glEnd, so what the emulated state needs
  // must be bound before the driver's glBegin.
  LayerHookBeforeDraw();
  NoteArrayDraw();
  glBegin(mode);
}

void APIENTRY layer_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  LayerHookBeforeDraw();
  NoteArrayDraw();
  glDrawArrays(mode, first, count);
}

void APIENTRY layer_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  LayerHookBeforeDraw();
  NoteArrayDraw();
  // A named local, so that it lives until the driver's draw has returned; the driver takes its
  // index pointer from here instead of the caller's.
  ElementSource source(indices);
  glDrawElements(mode, count, type, source.Indices());
}

void APIENTRY layer_glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                        GLenum type, const void* indices) {
  LayerHookBeforeDraw();
  NoteArrayDraw();
  ElementSource source(indices);
  glDrawRangeElements(mode, start, end, count, type, source.Indices());
}

void APIENTRY layer_glDrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                           GLenum type, const void* indices) {
  // Goes through the layer's own entry rather than the driver's, so the steps before a draw run
  // there, once.
  layer_glDrawRangeElements(mode, start, end, count, type, indices);
}

void APIENTRY layer_glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {
  // A rectangle carries its corners in its arguments, so NoteArrayDraw is left out here.
  LayerHookBeforeDraw();
  glRectf(x1, y1, x2, y2);
}

void APIENTRY layer_glRecti(GLint x1, GLint y1, GLint x2, GLint y2) {
  LayerHookBeforeDraw();
  glRecti(x1, y1, x2, y2);
}
