// The layer keeps its state per GL context, as a driver does: a context made after another was
// destroyed, or beside one still alive, starts with a new context's emulated state, knows none
// of the names the other handed out (its own names start over, so they are the same numbers),
// and draws correctly with state of its own; switching back finds the first context's state
// as it was left. Expected pictures follow from the extension texts: a combiner constant, a
// vertex program's c[0], a colour table's entries, each drawn as the whole 2x2 frame.
#include <cstring>

#include "platform/gl/layer_calls.h"
#include "platform/gl/proc_address.h"
#include "tests/gl/gl_layer_fixture.h"

namespace {

// The names one context handed out while it was used.
struct Names {
  GLuint fence = 0;
  GLuint program = 0;
  GLuint texture = 0;
  float* memory = nullptr;  // wglAllocateMemoryNV's, which belongs to no context
};

template <typename Function>
Function Entry(const char* name) {
  return reinterpret_cast<Function>(glLayerGetProcAddress(name));
}

int GetInteger(GLenum pname) {
  GLint value = -1;
  glGetIntegerv(pname, &value);
  return value;
}

void ExpectEveryPixel(const TestGlContext& gl, const Rgba& colour, const char* what) {
  std::vector<uint8_t> frame = gl.ReadPixels();
  for (size_t i = 0; i < frame.size(); ++i)
    EXPECT_NEAR(frame[i], ToByte(colour[i % 4]), 1) << what << ", byte " << i;
}

void ConstantColourCombiners(const Rgba& colour) {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, colour.data());
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV,
                    GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                     GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
  for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV})
    glFinalCombinerInputNV(v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
}

// Uses every emulation in the current context, checking each picture, and leaves combiners
// on, the vertex program bound, a fence pending and the vertex array range enabled, as a
// context being destroyed in the middle of its work would.
Names UseEmulatedState(const TestGlContext& gl, float shade) {
  Names names;
  const Rgba constant = {shade, 0.5f, 1 - shade, 1};

  // Vertex array range: the quad's corners in memory from wglAllocateMemoryNV.
  names.memory = static_cast<float*>(wglAllocateMemoryNV(8 * sizeof(float), 0, 0.5f, 1));
  const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  std::memcpy(names.memory, corners, sizeof corners);
  glVertexArrayRangeNV(sizeof corners, names.memory);
  glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, names.memory);
  EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_RANGE_VALID_NV), 1);
  ConstantColourCombiners(constant);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  ExpectEveryPixel(gl, constant, "combiners over the vertex array range");

  // Fences: one waited for, one left pending.
  GLuint fences[2];
  glGenFencesNV(2, fences);
  glSetFenceNV(fences[0], GL_ALL_COMPLETED_NV);
  glFinishFenceNV(fences[0]);
  EXPECT_EQ(glTestFenceNV(fences[0]), GL_TRUE);
  glSetFenceNV(fences[1], GL_ALL_COMPLETED_NV);
  names.fence = fences[1];

  // A vertex program colouring the quad with c[0].
  glDisable(GL_REGISTER_COMBINERS_NV);
  static const char kProgram[] = "!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[0];\nEND";
  glGenProgramsNV(1, &names.program);
  glLoadProgramNV(GL_VERTEX_PROGRAM_NV, names.program, GLsizei(sizeof kProgram - 1),
                  reinterpret_cast<const GLubyte*>(kProgram));
  glBindProgramNV(GL_VERTEX_PROGRAM_NV, names.program);
  glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 0, 1 - shade, shade, 0.25f, 1);
  glEnable(GL_VERTEX_PROGRAM_NV);
  GlLayerTest::DrawQuadWith({0, 0, 0, 1}, [](float, float) {});
  glDisable(GL_VERTEX_PROGRAM_NV);
  ExpectEveryPixel(gl, {1 - shade, shade, 0.25f, 1}, "vertex program");

  // A paletted texture: index i at texel i, replaced into the fragment.
  const uint8_t palette[4 * 3] = {uint8_t(255 * shade), 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
  const uint8_t indices[4] = {0, 1, 2, 3};
  glGenTextures(1, &names.texture);
  glBindTexture(GL_TEXTURE_2D, names.texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 4, GL_RGB, GL_UNSIGNED_BYTE, palette);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, 2, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
               indices);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  GlLayerTest::DrawQuadWith({0, 0, 0, 1}, [](float x, float y) { glTexCoord2f(x, y); });
  glDisable(GL_TEXTURE_2D);
  std::vector<uint8_t> frame = gl.ReadPixels();
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(frame[size_t(4 * i + c)], palette[3 * i + c]) << "paletted texel " << i;

  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glEnable(GL_REGISTER_COMBINERS_NV);
  glEnable(GL_VERTEX_PROGRAM_NV);
  return names;
}

// What a new context's layer state must look like, with the names another context used.
void ExpectNewContextState(const Names& other) {
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
  EXPECT_EQ(GetInteger(GL_NUM_GENERAL_COMBINERS_NV), 1);
  GLfloat constant[4] = {-1, -1, -1, -1};
  glGetFloatv(GL_CONSTANT_COLOR0_NV, constant);
  for (float c : constant) EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(GetInteger(GL_VERTEX_PROGRAM_BINDING_NV), 0);
  EXPECT_EQ(Entry<PFNGLISPROGRAMNVPROC>("glIsProgramNV")(other.program), GL_FALSE);
  EXPECT_EQ(glIsFenceNV(other.fence), GL_FALSE);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV));
  EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), 0);
  // The same texture name here is another texture, with the one-entry table every texture
  // starts with.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint width = 0;
  glGetColorTableParameterivEXT(GL_TEXTURE_2D, GL_COLOR_TABLE_WIDTH_EXT, &width);
  EXPECT_EQ(width, 1);
  glDeleteTextures(1, &texture);
}

TEST(LayerContext, ANewContextAfterADestroyedOneStartsFreshAndDraws) {
  Names first;
  {
    TestGlContext gl(2, 2);
    ASSERT_TRUE(gl.Ok());
    ASSERT_TRUE(glLayerInit());
    first = UseEmulatedState(gl, 0.25f);
  }
  TestGlContext gl(2, 2);
  ASSERT_TRUE(gl.Ok());
  ASSERT_TRUE(glLayerInit());
  ExpectNewContextState(first);
  Names second = UseEmulatedState(gl, 0.75f);
  EXPECT_EQ(second.program, first.program) << "names start over in a new context";
  EXPECT_EQ(second.fence, first.fence);
  // The memory outlives the context it was drawn from.
  wglFreeMemoryNV(first.memory);
  wglFreeMemoryNV(second.memory);
}

TEST(LayerContext, ContextsAliveTogetherKeepTheirOwnState) {
  TestGlContext a(2, 2);
  ASSERT_TRUE(a.Ok());
  ASSERT_TRUE(glLayerInit());
  Names inA = UseEmulatedState(a, 0.25f);
  glDisable(GL_VERTEX_PROGRAM_NV);
  glSetFenceNV(inA.fence, GL_NONE);  // an error left pending in a
  {
    TestGlContext b(2, 2);
    ASSERT_TRUE(b.Ok());
    ExpectNewContextState(inA);
    Names inB = UseEmulatedState(b, 0.75f);

    a.MakeCurrent();
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(glIsEnabled(GL_REGISTER_COMBINERS_NV));
    EXPECT_EQ(GetInteger(GL_VERTEX_PROGRAM_BINDING_NV), int(inA.program));
    EXPECT_EQ(glIsFenceNV(inA.fence), GL_TRUE);
    EXPECT_EQ(GetInteger(GL_VERTEX_ARRAY_RANGE_LENGTH_NV), int(8 * sizeof(float)));
    GlLayerTest::DrawQuadWith({0, 0, 0, 1}, [](float, float) {});
    ExpectEveryPixel(a, {0.25f, 0.5f, 0.75f, 1}, "a's combiners after b drew");

    b.MakeCurrent();
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_NV));
    EXPECT_EQ(GetInteger(GL_VERTEX_PROGRAM_BINDING_NV), int(inB.program));
    glDisable(GL_REGISTER_COMBINERS_NV);
    GlLayerTest::DrawQuadWith({0, 0, 0, 1}, [](float, float) {});
    ExpectEveryPixel(b, {0.25f, 0.75f, 0.25f, 1}, "b's vertex program after a drew");
    wglFreeMemoryNV(inB.memory);
  }
  wglFreeMemoryNV(inA.memory);
}

}  // namespace
