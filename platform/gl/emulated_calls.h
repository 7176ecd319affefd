// The layer's implementations of the emulated extension entry points, which
// glLayerGetProcAddress hands out under their GL and WGL names.
#pragma once

#include "platform/gl/entry_points.h"

// NV_register_combiners, NV_register_combiners2
void APIENTRY layer_glCombinerParameterfvNV(GLenum pname, const GLfloat* params);
// The layer_ prefix makes this a different token from the GL name, so the macros that turn
// glCombinerParameterivNV into vae_glCombinerParameterivNV leave these declarations alone.
void APIENTRY layer_glCombinerParameterivNV(GLenum pname, const GLint* params);
// A scalar form carries one value, so the constant colours, which need four, have to go through
// the vector forms.
void APIENTRY layer_glCombinerParameterfNV(GLenum pname, GLfloat param);
void APIENTRY layer_glCombinerParameteriNV(GLenum pname, GLint param);
// One call sets one variable (A to D) of one portion (RGB or alpha) of one general stage, so
// describing a whole stage takes 4 x 2 = 8 calls.
void APIENTRY layer_glCombinerInputNV(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                      GLenum mapping, GLenum componentUsage);
// Sets everything that one portion of one stage writes in a single call. The extension allows dot
// products in the RGB portion only, and with either of them on the sum output has to be
// GL_DISCARD_NV.
void APIENTRY layer_glCombinerOutputNV(GLenum stage, GLenum portion, GLenum abOutput,
                                       GLenum cdOutput, GLenum sumOutput, GLenum scale,
                                       GLenum bias, GLboolean abDotProduct,
                                       GLboolean cdDotProduct, GLboolean muxSum);
// Takes no stage or portion because there is a single final combiner; its variables run from A to
// G.
void APIENTRY layer_glFinalCombinerInputNV(GLenum variable, GLenum input, GLenum mapping,
                                           GLenum componentUsage);
void APIENTRY layer_glGetCombinerInputParameterfvNV(GLenum stage, GLenum portion,
                                                    GLenum variable, GLenum pname,
                                                    GLfloat* params);
void APIENTRY layer_glGetCombinerInputParameterivNV(GLenum stage, GLenum portion,
                                                    GLenum variable, GLenum pname,
                                                    GLint* params);
void APIENTRY layer_glGetCombinerOutputParameterfvNV(GLenum stage, GLenum portion, GLenum pname,
                                                     GLfloat* params);
void APIENTRY layer_glGetCombinerOutputParameterivNV(GLenum stage, GLenum portion, GLenum pname,
                                                     GLint* params);
void APIENTRY layer_glGetFinalCombinerInputParameterfvNV(GLenum variable, GLenum pname,
                                                         GLfloat* params);
void APIENTRY layer_glGetFinalCombinerInputParameterivNV(GLenum variable, GLenum pname,
                                                         GLint* params);
// These constants reach the generated program only while the key has perStageConstants set;
// otherwise it is given just the shared constant pair.
void APIENTRY layer_glCombinerStageParameterfvNV(GLenum stage, GLenum pname,
                                                 const GLfloat* params);
void APIENTRY layer_glGetCombinerStageParameterfvNV(GLenum stage, GLenum pname,
                                                    GLfloat* params);

// NV_fence
void APIENTRY layer_glGenFencesNV(GLsizei n, GLuint* fences);
// Releases the sync object of each named fence and forgets the name. Names that are not in the
// table are skipped without an error; a negative n gives GL_INVALID_VALUE.
void APIENTRY layer_glDeleteFencesNV(GLsizei n, const GLuint* fences);
// True only once the name has been set: a name fresh from glGenFencesNV still answers GL_FALSE.
GLboolean APIENTRY layer_glIsFenceNV(GLuint fence);
// Also accepts a name that was never generated and creates its entry on the spot. Setting a fence
// again drops the earlier sync and starts over as incomplete.
void APIENTRY layer_glSetFenceNV(GLuint fence, GLenum condition);
// Polls without waiting. A fence that was never set raises GL_INVALID_OPERATION and yet returns
// GL_TRUE.
GLboolean APIENTRY layer_glTestFenceNV(GLuint fence);
// Blocks the caller until the fence has completed; a fence that was never set gives
// GL_INVALID_OPERATION at once.
void APIENTRY layer_glFinishFenceNV(GLuint fence);
// Asking for GL_FENCE_STATUS_NV polls the sync like glTestFenceNV does, so a query can itself
// record the completion.
void APIENTRY layer_glGetFenceivNV(GLuint fence, GLenum pname, GLint* params);

// NV_vertex_array_range
void APIENTRY layer_glVertexArrayRangeNV(GLsizei length, const void* pointer);
void APIENTRY layer_glFlushVertexArrayRangeNV();
void* APIENTRY layer_wglAllocateMemoryNV(GLsizei size, GLfloat readFrequency,
                                         GLfloat writeFrequency, GLfloat priority);
// Takes the pointer that wglAllocateMemoryNV returned, not an address inside the block.
void APIENTRY layer_wglFreeMemoryNV(void* pointer);
void APIENTRY layer_glSecondaryColorPointerEXT(GLint size, GLenum type, GLsizei stride,
                                               const void* pointer);

// EXT_paletted_texture
void APIENTRY layer_glColorTableEXT(GLenum target, GLenum internalFormat, GLsizei width,
                                    GLenum format, GLenum type, const void* table);
void APIENTRY layer_glGetColorTableEXT(GLenum target, GLenum format, GLenum type, void* data);
void APIENTRY layer_glGetColorTableParameterivEXT(GLenum target, GLenum pname, GLint* params);
void APIENTRY layer_glGetColorTableParameterfvEXT(GLenum target, GLenum pname, GLfloat* params);

// EXT_draw_range_elements goes through the layer's draw.
void APIENTRY layer_glDrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                           GLenum type, const void* indices);
// The unit is an enum counted from GL_TEXTURE0_ARB, not a bare index: the second unit is
// GL_TEXTURE0_ARB + 1.
void APIENTRY layer_glActiveTextureARB(GLenum unit);
void APIENTRY layer_glClientActiveTextureARB(GLenum unit);

// WGL pixel buffers, pixel formats and the extension string.
const char* APIENTRY layer_wglGetExtensionsStringARB(HDC hdc);
// The attribute list is made of name and value pairs and ends with a zero.
HPBUFFERARB APIENTRY layer_wglCreatePbufferARB(HDC hdc, int pixelFormat, int width, int height,
                                               const int* attribs);
HDC APIENTRY layer_wglGetPbufferDCARB(HPBUFFERARB pbuffer);
// Gives back a DC obtained from wglGetPbufferDCARB, and belongs before the pbuffer is destroyed.
int APIENTRY layer_wglReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC hdc);
BOOL APIENTRY layer_wglDestroyPbufferARB(HPBUFFERARB pbuffer);
BOOL APIENTRY layer_wglQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value);
// Both arrays belong to the caller and run in parallel: values needs room for count entries, one
// for each attribute asked for.
BOOL APIENTRY layer_wglGetPixelFormatAttribivARB(HDC hdc, int pixelFormat, int layerPlane,
                                                 UINT count, const int* attributes, int* values);
BOOL APIENTRY layer_wglGetPixelFormatAttribfvARB(HDC hdc, int pixelFormat, int layerPlane,
                                                 UINT count, const int* attributes,
                                                 FLOAT* values);
// The caller's formats array needs room for maxFormats entries. Both attribute lists are name and
// value pairs ended by a zero.
BOOL APIENTRY layer_wglChoosePixelFormatARB(HDC hdc, const int* intAttributes,
                                            const FLOAT* floatAttributes, UINT maxFormats,
                                            int* formats, UINT* formatCount);
