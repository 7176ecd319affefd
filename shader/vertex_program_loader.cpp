/*
 * Loads program text into a new GL program object, and on a refusal prints the place of the error
 * before ending through FatalExit.
 */
#include <cstdio>
#include <cstring>

#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "shader/shader.h"

void LoadVertexProgram(const char* text, uint32_t* name, bool isStateProgram) {
  printf(isStateProgram ? "vsp" : "vp");
  GLuint program = 0;
  glGenProgramsNV(1, &program);
  *name = program;
  if (program == 0) FatalExit("Failed to generate vertex program handle.\n");
  GLsizei length = GLsizei(std::strlen(text));
  glLoadProgramNV(isStateProgram ? GL_VERTEX_STATE_PROGRAM_NV : GL_VERTEX_PROGRAM_NV, program, length,
                  reinterpret_cast<const GLubyte*>(text));
  // The GL error flag has to be clear on entry, because one left by an earlier call would read as
  // a failed load.
  if (glGetError() == GL_NO_ERROR) {
    printf("...ok. (id=%i).\n", int(program));
    return;
  }
  printf("...gl error!\n");
  GLint position = 0;
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
  if (position > 0) {
    printf("Error at (char %i of %i): ", int(position), int(length));
    if (position < length) {
      // At most 64 characters from the error on: with length 500 and position 480, 20 are printed.
      int shown = length - position < 64 ? length - position : 64;
      printf("%.*s\n", shown, text + position);
    } else {
      printf("Semantic.\n");
    }
  }
  glDeleteProgramsNV(1, &program);
  *name = 0;
  FatalExit("Error: vertex program failed to load.");
}
