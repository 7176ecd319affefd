// The layer's versions of the core GL calls it must observe. Drawing code reaches them through
// the redirections of platform/gl/gl.h; the layer's own files include this header instead, so
// that inside the layer a plain glEnable is still the driver's.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// Texture target enables apply to the active unit, so the same call means something different
// after layer_glActiveTexture.
void APIENTRY layer_glEnable(GLenum cap);
void APIENTRY layer_glDisable(GLenum cap);
GLboolean APIENTRY layer_glIsEnabled(GLenum cap);
void APIENTRY layer_glEnableClientState(GLenum array);
void APIENTRY layer_glDisableClientState(GLenum array);
// Takes an enumerant, not an index: GL_TEXTURE2 selects unit 2. The client version selects
// separately which unit's coordinate array the array calls address.
void APIENTRY layer_glActiveTexture(GLenum unit);
void APIENTRY layer_glClientActiveTexture(GLenum unit);
void APIENTRY layer_glPushAttrib(GLbitfield mask);
// A pop can change the driver's enables without any glEnable call, which is why the program cache
// can mark its recorded enable as unknown.
void APIENTRY layer_glPopAttrib();

// The scalar forms cannot carry GL_TEXTURE_ENV_COLOR, which has four components and needs a vector
// form.
void APIENTRY layer_glTexEnvf(GLenum target, GLenum pname, GLfloat param);
void APIENTRY layer_glTexEnvi(GLenum target, GLenum pname, GLint param);
void APIENTRY layer_glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params);
void APIENTRY layer_glTexEnviv(GLenum target, GLenum pname, const GLint* params);
void APIENTRY layer_glGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params);
void APIENTRY layer_glGetTexEnviv(GLenum target, GLenum pname, GLint* params);

void APIENTRY layer_glMatrixMode(GLenum mode);

void APIENTRY layer_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                 const void* pixels);
// Replaces part of an existing image, so the level must have been defined first.
void APIENTRY layer_glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                    GLsizei width, GLsizei height, GLenum format, GLenum type,
                                    const void* pixels);
void APIENTRY layer_glDeleteTextures(GLsizei n, const GLuint* textures);

// The caller's array must hold every value of pname; a matrix takes sixteen.
void APIENTRY layer_glGetIntegerv(GLenum pname, GLint* params);
void APIENTRY layer_glGetFloatv(GLenum pname, GLfloat* params);
void APIENTRY layer_glGetBooleanv(GLenum pname, GLboolean* params);
void APIENTRY layer_glGetDoublev(GLenum pname, GLdouble* params);
const GLubyte* APIENTRY layer_glGetString(GLenum name);
GLenum APIENTRY layer_glGetError();

// Arrays inside memory from wglAllocateMemoryNV are read from buffer objects over it.
void APIENTRY layer_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void APIENTRY layer_glNormalPointer(GLenum type, GLsizei stride, const void* pointer);
void APIENTRY layer_glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void APIENTRY layer_glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);

// The fragment program has to be bound before the driver's glBegin, since GL rejects such changes
// until glEnd.
void APIENTRY layer_glBegin(GLenum mode);
void APIENTRY layer_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void APIENTRY layer_glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// Both start and end are inclusive bounds on the index values, not positions in the index array.
void APIENTRY layer_glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                        GLenum type, const void* indices);
// A rectangle is a complete draw without glBegin, so it needs the same preparation as the other
// draws.
void APIENTRY layer_glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2);
void APIENTRY layer_glRecti(GLint x1, GLint y1, GLint x2, GLint y2);
