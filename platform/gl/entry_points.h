// The extension entry points of the program: one process-wide function pointer per GL and WGL
// extension function that drawing code calls, named as the function itself.
//
// Each name is a macro for a pointer called vae_<name>, so the pointers never clash with the
// prototypes Mesa's headers declare for some of the same names (glActiveTextureARB and friends
// are declared unconditionally by <GL/gl.h>). Code calls them by their GL names:
//   glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
//
// VAE_WGL_ENTRY_POINTS and VAE_GL_ENTRY_POINTS list the 11 WGL and 32 GL names the window
// fetches, in the order it fetches and reports them. X(type, name) is called once per name;
// inside X, #name is the plain GL name and name is the pointer:
//   #define LOAD(type, name) name = (type)glLayerGetProcAddress(#name);
//   VAE_GL_ENTRY_POINTS(LOAD)
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// The WGL types of the entry points below. The window system underneath is not WGL, so these
// only give the calls their shapes; identical typedefs elsewhere are harmless.
typedef void* HDC;
typedef int BOOL;
typedef unsigned int UINT;
typedef float FLOAT;
struct HPBUFFERARB__;
typedef HPBUFFERARB__* HPBUFFERARB;

typedef const char*(APIENTRYP PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC hdc);
typedef HPBUFFERARB(APIENTRYP PFNWGLCREATEPBUFFERARBPROC)(HDC hdc, int pixelFormat, int width,
                                                          int height, const int* attribs);
typedef HDC(APIENTRYP PFNWGLGETPBUFFERDCARBPROC)(HPBUFFERARB pbuffer);
typedef int(APIENTRYP PFNWGLRELEASEPBUFFERDCARBPROC)(HPBUFFERARB pbuffer, HDC hdc);
typedef BOOL(APIENTRYP PFNWGLDESTROYPBUFFERARBPROC)(HPBUFFERARB pbuffer);
typedef BOOL(APIENTRYP PFNWGLQUERYPBUFFERARBPROC)(HPBUFFERARB pbuffer, int attribute, int* value);
typedef void*(APIENTRYP PFNWGLALLOCATEMEMORYNVPROC)(GLsizei size, GLfloat readFrequency,
                                                    GLfloat writeFrequency, GLfloat priority);
typedef void(APIENTRYP PFNWGLFREEMEMORYNVPROC)(void* pointer);
typedef BOOL(APIENTRYP PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC hdc, int pixelFormat,
                                                            int layerPlane, UINT count,
                                                            const int* attributes, int* values);
typedef BOOL(APIENTRYP PFNWGLGETPIXELFORMATATTRIBFVARBPROC)(HDC hdc, int pixelFormat,
                                                            int layerPlane, UINT count,
                                                            const int* attributes, FLOAT* values);
typedef BOOL(APIENTRYP PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC hdc, const int* intAttributes,
                                                       const FLOAT* floatAttributes,
                                                       UINT maxFormats, int* formats,
                                                       UINT* formatCount);

// WGL_ARB_pixel_format, WGL_ARB_multisample and WGL_ARB_pbuffer attribute names and values.
#define WGL_NUMBER_PIXEL_FORMATS_ARB 0x2000
#define WGL_DRAW_TO_WINDOW_ARB 0x2001
#define WGL_DRAW_TO_BITMAP_ARB 0x2002
#define WGL_ACCELERATION_ARB 0x2003
#define WGL_SUPPORT_GDI_ARB 0x200F
#define WGL_SUPPORT_OPENGL_ARB 0x2010
#define WGL_DOUBLE_BUFFER_ARB 0x2011
#define WGL_PIXEL_TYPE_ARB 0x2013
#define WGL_COLOR_BITS_ARB 0x2014
#define WGL_ALPHA_BITS_ARB 0x201B
#define WGL_DEPTH_BITS_ARB 0x2022
#define WGL_STENCIL_BITS_ARB 0x2023
#define WGL_FULL_ACCELERATION_ARB 0x2027
#define WGL_TYPE_RGBA_ARB 0x202B
#define WGL_DRAW_TO_PBUFFER_ARB 0x202D
#define WGL_PBUFFER_LARGEST_ARB 0x2033
#define WGL_PBUFFER_WIDTH_ARB 0x2034
#define WGL_PBUFFER_HEIGHT_ARB 0x2035
#define WGL_PBUFFER_LOST_ARB 0x2036
#define WGL_SAMPLE_BUFFERS_ARB 0x2041
#define WGL_SAMPLES_ARB 0x2042

// EXT_paletted_texture names of the colour-table queries, which Mesa's header leaves out
// (they equal the SGI colour-table ones).
#ifndef GL_COLOR_TABLE_FORMAT_EXT
#define GL_COLOR_TABLE_FORMAT_EXT 0x80D8
#define GL_COLOR_TABLE_WIDTH_EXT 0x80D9
#define GL_COLOR_TABLE_RED_SIZE_EXT 0x80DA
#define GL_COLOR_TABLE_GREEN_SIZE_EXT 0x80DB
#define GL_COLOR_TABLE_BLUE_SIZE_EXT 0x80DC
#define GL_COLOR_TABLE_ALPHA_SIZE_EXT 0x80DD
#define GL_COLOR_TABLE_LUMINANCE_SIZE_EXT 0x80DE
#define GL_COLOR_TABLE_INTENSITY_SIZE_EXT 0x80DF
#endif

#define VAE_WGL_ENTRY_POINTS(X)                                         \
  X(PFNWGLGETEXTENSIONSSTRINGARBPROC, wglGetExtensionsStringARB)        \
  X(PFNWGLCREATEPBUFFERARBPROC, wglCreatePbufferARB)                    \
  X(PFNWGLGETPBUFFERDCARBPROC, wglGetPbufferDCARB)                      \
  X(PFNWGLRELEASEPBUFFERDCARBPROC, wglReleasePbufferDCARB)              \
  X(PFNWGLDESTROYPBUFFERARBPROC, wglDestroyPbufferARB)                  \
  X(PFNWGLQUERYPBUFFERARBPROC, wglQueryPbufferARB)                      \
  X(PFNWGLALLOCATEMEMORYNVPROC, wglAllocateMemoryNV)                    \
  X(PFNWGLFREEMEMORYNVPROC, wglFreeMemoryNV)                            \
  X(PFNWGLGETPIXELFORMATATTRIBIVARBPROC, wglGetPixelFormatAttribivARB)  \
  X(PFNWGLGETPIXELFORMATATTRIBFVARBPROC, wglGetPixelFormatAttribfvARB)  \
  X(PFNWGLCHOOSEPIXELFORMATARBPROC, wglChoosePixelFormatARB)

#define VAE_GL_ENTRY_POINTS(X)                                            \
  X(PFNGLSECONDARYCOLORPOINTEREXTPROC, glSecondaryColorPointerEXT)        \
  X(PFNGLSECONDARYCOLOR3FEXTPROC, glSecondaryColor3fEXT)                  \
  X(PFNGLVERTEXARRAYRANGENVPROC, glVertexArrayRangeNV)                    \
  X(PFNGLGENFENCESNVPROC, glGenFencesNV)                                  \
  X(PFNGLFINISHFENCENVPROC, glFinishFenceNV)                              \
  X(PFNGLTESTFENCENVPROC, glTestFenceNV)                                  \
  X(PFNGLSETFENCENVPROC, glSetFenceNV)                                    \
  X(PFNGLFLUSHVERTEXARRAYRANGENVPROC, glFlushVertexArrayRangeNV)          \
  X(PFNGLBLENDEQUATIONEXTPROC, glBlendEquationEXT)                        \
  X(PFNGLCOMBINERPARAMETERFVNVPROC, glCombinerParameterfvNV)              \
  X(PFNGLCOMBINERPARAMETERIVNVPROC, glCombinerParameterivNV)              \
  X(PFNGLCOMBINERPARAMETERFNVPROC, glCombinerParameterfNV)                \
  X(PFNGLCOMBINERPARAMETERINVPROC, glCombinerParameteriNV)                \
  X(PFNGLCOMBINERINPUTNVPROC, glCombinerInputNV)                          \
  X(PFNGLCOMBINEROUTPUTNVPROC, glCombinerOutputNV)                        \
  X(PFNGLFINALCOMBINERINPUTNVPROC, glFinalCombinerInputNV)                \
  X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                        \
  X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)            \
  X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)                    \
  X(PFNGLDRAWRANGEELEMENTSEXTPROC, glDrawRangeElementsEXT)                \
  X(PFNGLCOMBINERSTAGEPARAMETERFVNVPROC, glCombinerStageParameterfvNV)    \
  X(PFNGLBINDPROGRAMNVPROC, glBindProgramNV)                              \
  X(PFNGLDELETEPROGRAMSNVPROC, glDeleteProgramsNV)                        \
  X(PFNGLEXECUTEPROGRAMNVPROC, glExecuteProgramNV)                        \
  X(PFNGLGENPROGRAMSNVPROC, glGenProgramsNV)                              \
  X(PFNGLLOADPROGRAMNVPROC, glLoadProgramNV)                              \
  X(PFNGLPROGRAMPARAMETER4FNVPROC, glProgramParameter4fNV)                \
  X(PFNGLPROGRAMPARAMETER4FVNVPROC, glProgramParameter4fvNV)              \
  X(PFNGLTRACKMATRIXNVPROC, glTrackMatrixNV)                              \
  X(PFNGLVERTEXATTRIBPOINTERNVPROC, glVertexAttribPointerNV)              \
  X(PFNGLCOLORTABLEEXTPROC, glColorTableEXT)                              \
  X(PFNGLSAMPLECOVERAGEARBPROC, glSampleCoverageARB)

// Entry points beyond the window's list that drawing code and tests use; glLayerInit fills
// them as well.
#define VAE_GL_EXTRA_ENTRY_POINTS(X)                                      \
  X(PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC, glGetCombinerInputParameterfvNV)   \
  X(PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC, glGetCombinerInputParameterivNV)   \
  X(PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC, glGetCombinerOutputParameterfvNV) \
  X(PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC, glGetCombinerOutputParameterivNV) \
  X(PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC, glGetFinalCombinerInputParameterfvNV) \
  X(PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC, glGetFinalCombinerInputParameterivNV) \
  X(PFNGLGETCOMBINERSTAGEPARAMETERFVNVPROC, glGetCombinerStageParameterfvNV)   \
  X(PFNGLDELETEFENCESNVPROC, glDeleteFencesNV)                            \
  X(PFNGLISFENCENVPROC, glIsFenceNV)                                      \
  X(PFNGLGETFENCEIVNVPROC, glGetFenceivNV)                                \
  X(PFNGLGETCOLORTABLEEXTPROC, glGetColorTableEXT)                        \
  X(PFNGLGETCOLORTABLEPARAMETERIVEXTPROC, glGetColorTableParameterivEXT)  \
  X(PFNGLGETCOLORTABLEPARAMETERFVEXTPROC, glGetColorTableParameterfvEXT)

#define VAE_DECLARE_ENTRY_POINT(type, name) extern type vae_##name;
VAE_WGL_ENTRY_POINTS(VAE_DECLARE_ENTRY_POINT)
VAE_GL_ENTRY_POINTS(VAE_DECLARE_ENTRY_POINT)
VAE_GL_EXTRA_ENTRY_POINTS(VAE_DECLARE_ENTRY_POINT)
#undef VAE_DECLARE_ENTRY_POINT

#define wglGetExtensionsStringARB vae_wglGetExtensionsStringARB
#define wglCreatePbufferARB vae_wglCreatePbufferARB
#define wglGetPbufferDCARB vae_wglGetPbufferDCARB
#define wglReleasePbufferDCARB vae_wglReleasePbufferDCARB
#define wglDestroyPbufferARB vae_wglDestroyPbufferARB
#define wglQueryPbufferARB vae_wglQueryPbufferARB
#define wglAllocateMemoryNV vae_wglAllocateMemoryNV
#define wglFreeMemoryNV vae_wglFreeMemoryNV
#define wglGetPixelFormatAttribivARB vae_wglGetPixelFormatAttribivARB
#define wglGetPixelFormatAttribfvARB vae_wglGetPixelFormatAttribfvARB
#define wglChoosePixelFormatARB vae_wglChoosePixelFormatARB
#define glSecondaryColorPointerEXT vae_glSecondaryColorPointerEXT
#define glSecondaryColor3fEXT vae_glSecondaryColor3fEXT
#define glVertexArrayRangeNV vae_glVertexArrayRangeNV
#define glGenFencesNV vae_glGenFencesNV
#define glFinishFenceNV vae_glFinishFenceNV
#define glTestFenceNV vae_glTestFenceNV
#define glSetFenceNV vae_glSetFenceNV
#define glFlushVertexArrayRangeNV vae_glFlushVertexArrayRangeNV
#define glBlendEquationEXT vae_glBlendEquationEXT
#define glCombinerParameterfvNV vae_glCombinerParameterfvNV
#define glCombinerParameterivNV vae_glCombinerParameterivNV
#define glCombinerParameterfNV vae_glCombinerParameterfNV
#define glCombinerParameteriNV vae_glCombinerParameteriNV
#define glCombinerInputNV vae_glCombinerInputNV
#define glCombinerOutputNV vae_glCombinerOutputNV
#define glFinalCombinerInputNV vae_glFinalCombinerInputNV
#define glActiveTextureARB vae_glActiveTextureARB
#define glClientActiveTextureARB vae_glClientActiveTextureARB
#define glMultiTexCoord2fARB vae_glMultiTexCoord2fARB
#define glDrawRangeElementsEXT vae_glDrawRangeElementsEXT
#define glCombinerStageParameterfvNV vae_glCombinerStageParameterfvNV
#define glBindProgramNV vae_glBindProgramNV
#define glDeleteProgramsNV vae_glDeleteProgramsNV
#define glExecuteProgramNV vae_glExecuteProgramNV
#define glGenProgramsNV vae_glGenProgramsNV
#define glLoadProgramNV vae_glLoadProgramNV
#define glProgramParameter4fNV vae_glProgramParameter4fNV
#define glProgramParameter4fvNV vae_glProgramParameter4fvNV
#define glTrackMatrixNV vae_glTrackMatrixNV
#define glVertexAttribPointerNV vae_glVertexAttribPointerNV
#define glColorTableEXT vae_glColorTableEXT
#define glSampleCoverageARB vae_glSampleCoverageARB
#define glGetCombinerInputParameterfvNV vae_glGetCombinerInputParameterfvNV
#define glGetCombinerInputParameterivNV vae_glGetCombinerInputParameterivNV
#define glGetCombinerOutputParameterfvNV vae_glGetCombinerOutputParameterfvNV
#define glGetCombinerOutputParameterivNV vae_glGetCombinerOutputParameterivNV
#define glGetFinalCombinerInputParameterfvNV vae_glGetFinalCombinerInputParameterfvNV
#define glGetFinalCombinerInputParameterivNV vae_glGetFinalCombinerInputParameterivNV
#define glGetCombinerStageParameterfvNV vae_glGetCombinerStageParameterfvNV
#define glDeleteFencesNV vae_glDeleteFencesNV
#define glIsFenceNV vae_glIsFenceNV
#define glGetFenceivNV vae_glGetFenceivNV
#define glGetColorTableEXT vae_glGetColorTableEXT
#define glGetColorTableParameterivEXT vae_glGetColorTableParameterivEXT
#define glGetColorTableParameterfvEXT vae_glGetColorTableParameterfvEXT

// Sets up the current layer context afresh (platform/gl/layer_context.h) and fills every
// pointer above through glLayerGetProcAddress, without printing. Call once a context is
// current. False when the driver lacks a feature the emulation is built on (ARB fragment
// programs, multitexture).
bool glLayerInit();
