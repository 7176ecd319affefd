// NV_vertex_program and NV_vertex_program1_1 over the driver's ARB_vertex_program.
//
// Program objects hold the NV text parsed at load; a draw with GL_VERTEX_PROGRAM_NV on binds
// the ARB translation of the bound program for the current attribute sources and matrix
// tracking (platform/gl/vertex_program_translator.h), made on the first draw that needs it and
// kept per program. c[] rows live in the driver's vertex program environment parameters,
// written when set, so a draw on a cache hit costs only a key comparison. Vertex state
// programs run on the interpreter. GL_MATRIXn_NV are the driver's ARB program matrices.
//
// glVertexAttrib4fNV on v[2], v[4] and v[5] sets the conventional normal, secondary colour or
// fog coordinate and also the generic current value, which keeps all four components; the
// translation reads the generic one while the conventional value still equals what was set.
//
// In vertex program mode NV always adds the secondary colour; ARB only with GL_COLOR_SUM, so a
// draw in program mode switches it on in the driver (glIsEnabled still answers the program's
// setting) and the first draw outside program mode switches it back.
//
// Choices where the extension text leaves room: the 129th instruction is reported at its
// opcode; GL_TEXTURE tracks the texture unit active when glTrackMatrixNV is called (the
// query then answers GL_TEXTUREi_ARB, as the text requires); 8 tracking matrices of the
// driver's stack depth. Not followed: glPushClientAttrib does not save the NV attribute
// array enables (the layer does not see that call).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Entry points, handed out under their GL names by glLayerGetProcAddress.
void APIENTRY layer_glGenProgramsNV(GLsizei n, GLuint* ids);
void APIENTRY layer_glDeleteProgramsNV(GLsizei n, const GLuint* ids);
void APIENTRY layer_glLoadProgramNV(GLenum target, GLuint id, GLsizei len, const GLubyte* text);
void APIENTRY layer_glBindProgramNV(GLenum target, GLuint id);
GLboolean APIENTRY layer_glIsProgramNV(GLuint id);
void APIENTRY layer_glGetProgramivNV(GLuint id, GLenum pname, GLint* params);
void APIENTRY layer_glExecuteProgramNV(GLenum target, GLuint id, const GLfloat* params);
void APIENTRY layer_glProgramParameter4fNV(GLenum target, GLuint index, GLfloat x, GLfloat y,
                                           GLfloat z, GLfloat w);
void APIENTRY layer_glProgramParameter4fvNV(GLenum target, GLuint index, const GLfloat* v);
void APIENTRY layer_glProgramParameters4fvNV(GLenum target, GLuint index, GLsizei count,
                                             const GLfloat* v);
void APIENTRY layer_glGetProgramParameterfvNV(GLenum target, GLuint index, GLenum pname,
                                              GLfloat* params);
void APIENTRY layer_glTrackMatrixNV(GLenum target, GLuint address, GLenum matrix,
                                    GLenum transform);
void APIENTRY layer_glGetTrackMatrixivNV(GLenum target, GLuint address, GLenum pname,
                                         GLint* params);
void APIENTRY layer_glVertexAttribPointerNV(GLuint index, GLint size, GLenum type, GLsizei stride,
                                            const void* pointer);
void APIENTRY layer_glVertexAttrib4fNV(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void APIENTRY layer_glVertexAttrib4fvNV(GLuint index, const GLfloat* v);

// Hooks of the layer's dispatch (platform/gl/layer_hooks.h); each returns true when it
// consumed the call.
bool VertexProgramInit();  // when a layer context is set up
bool VertexProgramEnable(GLenum cap, bool enable);
bool VertexProgramIsEnabled(GLenum cap, GLboolean* enabled);
bool VertexProgramClientState(GLenum array, bool enable);
bool VertexProgramMatrixMode(GLenum mode);
bool VertexProgramGet(GLenum pname, double* values, int* count);
void VertexProgramBeforeDraw();
void* VertexProgramProcAddress(const char* name);
