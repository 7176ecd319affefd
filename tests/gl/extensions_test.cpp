// The other emulated names: entry points by name and the extension string, paletted textures,
// fences, the vertex array range and its memory, the WGL names, and texture reads of the
// combiners following each unit's enabled target.
#include <cstring>
#include <string>

#include "platform/gl/proc_address.h"
#include "tests/gl/gl_layer_fixture.h"

namespace {

using GlExtensions = GlLayerTest;

bool Listed(const char* list, const char* name) {
  std::string padded = std::string(" ") + list + " ";
  return padded.find(std::string(" ") + name + " ") != std::string::npos;
}

TEST_F(GlExtensions, EveryFetchedNameResolvesAndTheExtensionsAreListed) {
  int missing = 0;
#define CHECK_NAME(type, name)                                                     \
  if (!glLayerGetProcAddress(#name)) {                                             \
    ++missing;                                                                     \
    ADD_FAILURE() << #name << " has no entry point";                              \
  }
  VAE_WGL_ENTRY_POINTS(CHECK_NAME)
  VAE_GL_ENTRY_POINTS(CHECK_NAME)
#undef CHECK_NAME
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(glLayerGetProcAddress("glCombinerParameteriNV"),
            reinterpret_cast<void*>(glCombinerParameteriNV));
  EXPECT_EQ(glLayerGetProcAddress("glNoSuchFunctionEXT"), nullptr);
  EXPECT_EQ(glLayerGetProcAddress("wglNoSuchFunction"), nullptr);
  EXPECT_NE(glLayerGetProcAddress("glBlendEquationEXT"), nullptr);

  const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  ASSERT_NE(ext, nullptr);
  for (const char* name :
       {"GL_NV_register_combiners", "GL_NV_register_combiners2", "GL_NV_texture_shader",
        "GL_NV_vertex_array_range", "GL_NV_fence", "GL_EXT_paletted_texture",
        "GL_ARB_multitexture", "GL_EXT_secondary_color", "GL_EXT_draw_range_elements",
        "GL_EXT_blend_subtract", "GL_ARB_texture_cube_map", "GL_NV_texture_rectangle",
        "GL_ARB_fragment_program"})
    EXPECT_TRUE(Listed(ext, name)) << name;
  // The driver's own list is untouched underneath.
  EXPECT_FALSE(Listed(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                      "GL_NV_register_combiners"));
}

TEST_F(GlExtensions, WglNamesExistAndFailCleanly) {
  EXPECT_TRUE(Listed(wglGetExtensionsStringARB(nullptr), "WGL_ARB_extensions_string"));
  EXPECT_EQ(wglCreatePbufferARB(nullptr, 1, 64, 64, nullptr), nullptr);
  int formats[4] = {};
  UINT count = 7;
  const int attributes[] = {WGL_SUPPORT_OPENGL_ARB, 1, 0};
  EXPECT_FALSE(wglChoosePixelFormatARB(nullptr, attributes, nullptr, 4, formats, &count));
  EXPECT_EQ(count, 0u);
  int value = 0;
  EXPECT_FALSE(wglQueryPbufferARB(nullptr, WGL_PBUFFER_WIDTH_ARB, &value));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlExtensions, PalettedUploadIsExpandedThroughTheBoundTexturesTable) {
  // A B, G, R table as the texture builder gives it; index 255 is past the entries used.
  uint8_t bgr[256 * 3] = {};
  const uint8_t entries[4][3] = {{10, 20, 30}, {200, 100, 0}, {0, 255, 128}, {1, 2, 3}};
  std::memcpy(bgr, entries, sizeof entries);
  bgr[255 * 3] = 90;
  GLuint names[2];
  glGenTextures(2, names);
  glBindTexture(GL_TEXTURE_2D, names[0]);
  glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Another texture's table must not leak into the first one's upload.
  glBindTexture(GL_TEXTURE_2D, names[1]);
  uint8_t other[3 * 4] = {255, 255, 255};
  glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 4, GL_RGB, GL_UNSIGNED_BYTE, other);

  glBindTexture(GL_TEXTURE_2D, names[0]);
  // Three indices per row with the default 4-byte unpack alignment: rows are padded.
  const uint8_t indices[8] = {0, 1, 2, 0, 3, 255, 1, 0};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_COLOR_INDEX8_EXT, 3, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE,
               indices);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  uint8_t rgb[3 * 6];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  const uint8_t expected[6][3] = {{30, 20, 10}, {0, 100, 200}, {128, 255, 0},
                                  {3, 2, 1},    {0, 0, 90},    {0, 100, 200}};
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[3 * i + c], expected[i][c]) << i << " " << c;
  GLint width = 0;
  glGetColorTableParameterivEXT(GL_TEXTURE_2D, GL_COLOR_TABLE_WIDTH_EXT, &width);
  EXPECT_EQ(width, 256);

  glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 100, GL_RGB, GL_UNSIGNED_BYTE, bgr);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));  // not a power of two
  glDeleteTextures(2, names);
}

TEST_F(GlExtensions, FencesCompleteWithTheCommandsBeforeThem) {
  GLuint fences[2];
  glGenFencesNV(2, fences);
  EXPECT_NE(fences[0], fences[1]);
  EXPECT_FALSE(glIsFenceNV(fences[0]));  // a name is not a fence until set
  DrawQuad({1, 0, 0, 1}, {0, 0, 0, 0});
  glSetFenceNV(fences[0], GL_ALL_COMPLETED_NV);
  EXPECT_TRUE(glIsFenceNV(fences[0]));
  glFinishFenceNV(fences[0]);
  EXPECT_TRUE(glTestFenceNV(fences[0]));
  GLint status = 0;
  glGetFenceivNV(fences[0], GL_FENCE_STATUS_NV, &status);
  EXPECT_EQ(status, GL_TRUE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  EXPECT_TRUE(glTestFenceNV(fences[1]));  // not set: an error, and TRUE
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
  glSetFenceNV(fences[1], GL_NONE);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  glDeleteFencesNV(2, fences);
  EXPECT_FALSE(glIsFenceNV(fences[0]));
}

TEST_F(GlExtensions, VertexArrayRangeDrawsFromAllocatedMemory) {
  EXPECT_EQ(wglAllocateMemoryNV(0, 0, 0, 1), nullptr);
  auto* vertices = static_cast<float*>(wglAllocateMemoryNV(8 * sizeof(float), 0, 0.5f, 1));
  ASSERT_NE(vertices, nullptr);
  const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  std::memcpy(vertices, quad, sizeof quad);
  glVertexArrayRangeNV(8 * sizeof(float), vertices);
  glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  GLboolean valid = GL_FALSE;
  glGetBooleanv(GL_VERTEX_ARRAY_RANGE_VALID_NV, &valid);
  EXPECT_EQ(valid, GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY_RANGE_NV), GL_TRUE);
  glFlushVertexArrayRangeNV();
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(0, 1, 0, 1);
  glDrawArrays(GL_QUADS, 0, 4);
  EXPECT_EQ(Frame()[1], 255);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY_RANGE_NV);
  // Freeing the memory releases a range inside it; freeing unknown memory is ignored.
  wglFreeMemoryNV(vertices);
  GLint length = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_RANGE_LENGTH_NV, &length);
  EXPECT_EQ(length, 0);
  float stack = 0;
  wglFreeMemoryNV(&stack);
  wglFreeMemoryNV(vertices);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Arrays pointed into the memory read it through a buffer object over it, so vertices written
// there after the pointer calls are what the next draw reads, and indices kept there are read
// the same way; arrays elsewhere stay client arrays, and the buffer bindings are left as they
// were.
TEST_F(GlExtensions, ArraysInAllocatedMemoryReadItThroughABufferInPlace) {
  constexpr int kFloats = 8 + 16 + 2;  // four corners, their colours, four 16-bit indices
  auto* memory = static_cast<float*>(wglAllocateMemoryNV(kFloats * sizeof(float), 0, 0.5f, 1));
  ASSERT_NE(memory, nullptr);
  const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  std::memcpy(memory, corners, sizeof corners);
  float* colours = memory + 8;
  for (int i = 0; i < 16; ++i) colours[i] = i % 4 == 0 || i % 4 == 3 ? 1.0f : 0.0f;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, memory);
  glColorPointer(4, GL_FLOAT, 0, colours);
  GLint vertexBuffer = 0, colourBuffer = 0, bound = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &vertexBuffer);
  glGetIntegerv(GL_COLOR_ARRAY_BUFFER_BINDING, &colourBuffer);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_NE(vertexBuffer, 0);
  EXPECT_EQ(colourBuffer, vertexBuffer);  // one buffer over the whole block
  EXPECT_EQ(bound, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_QUADS, 0, 4);
  EXPECT_EQ(Frame()[0], 255);
  EXPECT_EQ(Frame()[1], 0);
  // Written in place, without pointing the arrays again: the next draw reads the new colours.
  for (int i = 0; i < 16; ++i) colours[i] = i % 4 == 1 || i % 4 == 3 ? 1.0f : 0.0f;
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_QUADS, 0, 4);
  EXPECT_EQ(Frame()[0], 0);
  EXPECT_EQ(Frame()[1], 255);
  // Indices in the memory: the corners in reverse, drawn as a fan of the same quad.
  auto* indices = reinterpret_cast<uint16_t*>(colours + 16);
  const uint16_t reversed[4] = {3, 2, 1, 0};
  std::memcpy(indices, reversed, sizeof reversed);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_SHORT, indices);
  EXPECT_EQ(Frame()[1], 255);
  EXPECT_EQ(Frame()[4 * 3 + 1], 255);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  // A client array outside the memory stays one.
  float elsewhere[8];
  std::memcpy(elsewhere, corners, sizeof corners);
  glVertexPointer(2, GL_FLOAT, 0, elsewhere);
  glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &vertexBuffer);
  EXPECT_EQ(vertexBuffer, 0);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glColorPointer(4, GL_FLOAT, 0, nullptr);
  wglFreeMemoryNV(memory);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Vertex program mode is remembered between draws, but a glPopAttrib may switch it back: a
// mode believed on would force color sum on for fixed-function drawing.
TEST_F(GlExtensions, VertexProgramModeEndedByAnAttributePopIsSeenByTheNextDraw) {
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_VERTEX_PROGRAM_NV);
  glPopAttrib();
  DrawQuad({1, 0, 0, 1}, {0, 1, 0, 1});
  EXPECT_EQ(Frame()[0], 255);
  EXPECT_EQ(Frame()[1], 0);  // no secondary colour added
  EXPECT_EQ(glIsEnabled(GL_COLOR_SUM), GL_FALSE);
}

// A unit with a 1D texture enabled is read as 1D by the combiners, whatever else is bound.
TEST_F(GlExtensions, CombinerTextureReadsFollowTheEnabledTarget) {
  MakeTexture2D(1, {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}});
  glDisable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_1D, name);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const uint8_t texels[8] = {40, 80, 120, 255, 200, 160, 100, 255};
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glEnable(GL_TEXTURE_1D);
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE1,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  DrawQuad({1, 1, 1, 1}, {0, 0, 0, 0});
  std::vector<uint8_t> frame = Frame();
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_TEXTURE_1D);
  glDeleteTextures(1, &name);
  EXPECT_NEAR(frame[0], 40, 1);
  EXPECT_NEAR(frame[4 + 0], 200, 1);
  EXPECT_NEAR(frame[8 + 2], 120, 1);  // t does not matter to a 1D read
}

}  // namespace
