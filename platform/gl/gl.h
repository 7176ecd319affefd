// The GL header of every drawing file: the system's GL, GLU and extension headers, the
// process-wide extension entry points, and the redirection of the core calls the emulation
// layer has to see (enables, texture environment, matrix mode, uploads, queries, draws) to the
// layer, in the manner of a GL loader. Everything not redirected here goes straight to the
// driver.
//
// Redirection is by macro, so a file that includes this header must not include <GL/gl.h>
// after it expecting the driver's names; the system headers are included first here and are
// guarded, so later includes are harmless.
#pragma once

// The GL library exports every core function up to the driver's version; declaring them lets
// drawing code call the later core functions (glFogCoordf, glCompressedTexImage2D, ...)
// directly. Extension functions still go through the entry points.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "platform/gl/entry_points.h"
#include "platform/gl/layer_calls.h"

#define glEnable layer_glEnable
#define glDisable layer_glDisable
#define glIsEnabled layer_glIsEnabled
#define glEnableClientState layer_glEnableClientState
#define glDisableClientState layer_glDisableClientState
#define glActiveTexture layer_glActiveTexture
#define glClientActiveTexture layer_glClientActiveTexture
#define glPushAttrib layer_glPushAttrib
#define glPopAttrib layer_glPopAttrib
#define glTexEnvf layer_glTexEnvf
#define glTexEnvi layer_glTexEnvi
#define glTexEnvfv layer_glTexEnvfv
#define glTexEnviv layer_glTexEnviv
#define glGetTexEnvfv layer_glGetTexEnvfv
#define glGetTexEnviv layer_glGetTexEnviv
#define glMatrixMode layer_glMatrixMode
#define glTexImage2D layer_glTexImage2D
#define glTexSubImage2D layer_glTexSubImage2D
#define glDeleteTextures layer_glDeleteTextures
#define glGetIntegerv layer_glGetIntegerv
#define glGetFloatv layer_glGetFloatv
#define glGetBooleanv layer_glGetBooleanv
#define glGetDoublev layer_glGetDoublev
#define glGetString layer_glGetString
#define glGetError layer_glGetError
#define glVertexPointer layer_glVertexPointer
#define glNormalPointer layer_glNormalPointer
#define glColorPointer layer_glColorPointer
#define glTexCoordPointer layer_glTexCoordPointer
#define glBegin layer_glBegin
#define glDrawArrays layer_glDrawArrays
#define glDrawElements layer_glDrawElements
#define glDrawRangeElements layer_glDrawRangeElements
#define glRectf layer_glRectf
#define glRecti layer_glRecti
