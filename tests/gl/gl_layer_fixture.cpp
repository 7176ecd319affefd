/*
 * Gives the layer tests one 2x2 context per suite and a known state per test. SetUpTestSuite makes
 * the context and initialises the layer, and SetUp then resets driver and layer state before each
 * test. Tests make textures and draw a quad over the whole frame, then read it back with Frame;
 * TearDown deletes the textures.
 */
#include "tests/gl/gl_layer_fixture.h"

#include "platform/gl/layer_state.h"
#include "platform/gl/register_combiners.h"
#include "platform/gl/texture_shader.h"

std::unique_ptr<TestGlContext> GlLayerTest::context_;

void GlLayerTest::SetUpTestSuite() {
  context_ = std::make_unique<TestGlContext>(2, 2);
  // Without a usable context the layer is left alone, and the assertion in SetUp fails each test.
  if (context_->Ok()) {
    ASSERT_TRUE(glLayerInit());
  }
}

void GlLayerTest::TearDownTestSuite() { context_.reset(); }

void GlLayerTest::SetUp() {
  // Counting down leaves unit 0 active for the test.
  ASSERT_TRUE(context_->Ok());
  // Every test starts from a new context's state, in the driver and in the layer.
  for (int unit = 3; unit >= 0; --unit) {
    glActiveTextureARB(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_1D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  ResetCombinerState(CurrentLayerState().combiners);
  for (TextureUnitState& unit : CurrentLayerState().units) ResetTextureShaderUnit(unit);
  glDisable(GL_TEXTURE_SHADER_NV);
  glDisable(GL_FOG);
  glDisable(GL_BLEND);
  glViewport(0, 0, 2, 2);
  // Each call returns one recorded error, so the loop runs until none is left for the test to
  // mistake for its own.
  while (glGetError() != GL_NO_ERROR) {
  }
}

void GlLayerTest::TearDown() {
  if (!textures_.empty()) glDeleteTextures(GLsizei(textures_.size()), textures_.data());
}

// Leaves the unit active with 2D texturing enabled; the name is kept for TearDown to delete.
GLuint GlLayerTest::MakeTexture2D(int unit, const Texels2x2& texels, GLenum internalFormat) {
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) bytes[4 * i + c] = ToByte(texels[i][c]);
  GLuint name = 0;
  glActiveTextureARB(GL_TEXTURE0 + unit);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
  glEnable(GL_TEXTURE_2D);
  textures_.push_back(name);
  return name;
}

void GlLayerTest::DrawQuad(const Rgba& primary, const Rgba& secondary, float r, float q) {
  // Scaling s and t by q cancels the projective divide: with q = 2, corner 1 is sent as 2 and read
  // as 2 / 2 = 1.
  DrawQuadWith(primary, [&](float x, float y) {
    glSecondaryColor3fEXT(secondary[0], secondary[1], secondary[2]);
    for (int unit = 0; unit < 4; ++unit) glMultiTexCoord4f(GL_TEXTURE0 + unit, x * q, y * q, r, q);
  });
}

void GlLayerTest::DrawQuadWith(const Rgba& primary,
                               const std::function<void(float x, float y)>& corner) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  for (const auto& c : corners) {
    // Colour and corner attributes must precede glVertex2f, which takes the current values.
    glColor4f(primary[0], primary[1], primary[2], primary[3]);
    corner(c[0], c[1]);
    glVertex2f(c[0] * 2 - 1, c[1] * 2 - 1);
  }
  glEnd();
}

std::vector<uint8_t> GlLayerTest::Frame() const { return context_->ReadPixels(); }
