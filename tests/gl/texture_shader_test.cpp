// Texture shaders through the generated fragment program: the dot-product reflect cube map
// lookup against a CPU model, the fixed-function environment that follows the shader stages,
// culling, inconsistent stages and the errors of the extension text.
#include <cmath>

#include "tests/gl/combiner_reference.h"
#include "tests/gl/gl_layer_fixture.h"

namespace {

using TextureShader = GlLayerTest;

// Leaves the given unit active. The callers lean on that: the glTexEnv and glGetTexEnv calls that
// follow a ShaderOp address the same unit without selecting it again.
void ShaderOp(int unit, GLenum op) {
  glActiveTextureARB(GL_TEXTURE0 + unit);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, op);
}

// A cube map with one distinct colour per face, in face order +X, -X, +Y, -Y, +Z, -Z.
const float kFaceColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                  {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

// Each face is a single texel, so one level is a whole mipmap chain, and with nearest filtering a
// lookup returns the face's colour unblended. The one-row images also need no particular unpack
// alignment, although a row is only three bytes long. The new cube map stays bound to the unit.
GLuint MakeFaceCube(int unit) {
  GLuint name = 0;
  glActiveTextureARB(GL_TEXTURE0 + unit);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (int f = 0; f < 6; ++f) {
    uint8_t texel[3];
    for (int c = 0; c < 3; ++c) texel[c] = ToByte(kFaceColours[f][c]);
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGB8, 1, 1, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, texel);
  }
  return name;
}

// Index in GL's face order: twice the axis with the largest magnitude, plus one when that
// component is negative. For example (0.2, -0.9, 0.3) gives axis 1 and face 3, -Y. On a tie the
// lower axis wins, because the comparison is strict.
int MajorFace(const float r[3]) {
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(r[a]) > std::fabs(r[axis])) axis = a;
  return 2 * axis + (r[axis] < 0 ? 1 : 0);
}

// Draws the quad with unit 0's coordinates spanning the 2x2 texture and fixed coordinates on
// units 1..3.
void DrawWithCoordinates(const float (&fixed)[4][4]) {
  // The primary colour is white, so it leaves a modulated texture unchanged. Row 0 of fixed is
  // never read; unit 0 takes its coordinates from the corner.
  GlLayerTest::DrawQuadWith({1, 1, 1, 1}, [&](float x, float y) {
    glMultiTexCoord4f(GL_TEXTURE0, x, y, 0, 1);
    for (int u = 1; u < 4; ++u)
      glMultiTexCoord4f(GL_TEXTURE0 + u, fixed[u][0], fixed[u][1], fixed[u][2], fixed[u][3]);
  });
}

// The reflection of the eye vector, from the q coordinates or from the constant eye.
class ReflectCubeMap : public TextureShader, public testing::WithParamInterface<GLenum> {};

// The coordinates of units 1 to 3 are the rows of an identity matrix, so their three dot products
// hand the expanded normal of unit 0's texel to the reflection unchanged. The cube face hit then
// shows as a flat colour, which the CPU model predicts for each texel.
TEST_P(ReflectCubeMap, MatchesCpuModel) {
  const GLenum op = GetParam();
  // Normal map texels: expanded normals leaning towards different faces.
  const Texels2x2 normals = {{{0.5f, 0.5f, 1.0f, 1},
                              {0.95f, 0.5f, 0.6f, 1},
                              {0.5f, 0.1f, 0.55f, 1},
                              {0.2f, 0.85f, 0.7f, 1}}};
  MakeTexture2D(0, normals);
  MakeFaceCube(3);
  glEnable(GL_TEXTURE_SHADER_NV);
  ShaderOp(0, GL_TEXTURE_2D);
  // Both stages read unit 0 and expand its [0, 1] texels to [-1, 1]. The reflection on unit 3 is
  // consistent only if the two stages before it are working dot products.
  for (int unit : {1, 2}) {
    ShaderOp(unit, GL_DOT_PRODUCT_NV);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV);
  }
  ShaderOp(3, op);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, GL_EXPAND_NORMAL_NV);
  // Unit 3 is still active here. REPLACE in the last environment makes the pixel the cube map
  // result alone, whatever the earlier units passed on.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const float eye[3] = {0.3f, -0.2f, 1.0f};
  // With the constant eye the q coordinates point elsewhere and must not count.
  float q[3] = {eye[0], eye[1], eye[2]};
  if (op == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV) {
    glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, eye);
    float stored[3] = {};
    glGetTexEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, stored);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(stored[c], eye[c]);
    // Each component has the opposite sign to the constant eye. For the first texel, whose normal
    // is close to +Z, the reflection formula of NV_texture_shader gives about (-0.3, 0.2, 1) and
    // face +Z with the right eye, but about (0.9, -0.8, -0.4) and face +X with these values.
    q[0] = -0.9f, q[1] = 0.8f, q[2] = -0.4f;
  }
  GLint consistent = 0;
  glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, &consistent);
  EXPECT_EQ(consistent, 1);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The first three entries of a row feed the dot product; the fourth, q, carries one component of
  // the eye vector. Row 0 is a placeholder for unit 0.
  const float coords[4][4] = {{}, {1, 0, 0, q[0]}, {0, 1, 0, q[1]}, {0, 0, 1, q[2]}};
  DrawWithCoordinates(coords);
  std::vector<uint8_t> frame = Frame();
  glDisable(GL_TEXTURE_SHADER_NV);

  for (int texel = 0; texel < 4; ++texel) {
    float stored[4];
    // The model must start from the 8-bit value the texture holds: 0.5 is stored as 128/255, which
    // expands to about 0.004 and not to 0.
    for (int c = 0; c < 4; ++c) stored[c] = ToByte(normals[texel][c]) / 255.0f;
    float n[3];
    // With a single 1 in str, the dot product picks out one component of the expanded normal, as
    // the coordinates of unit row + 1 do in the draw.
    for (int row = 0; row < 3; ++row) {
      float str[3] = {0, 0, 0};
      str[row] = 1;
      n[row] = ReferenceDotProduct(str, stored, true);
    }
    float r[3];
    // The eye serves for both parameters: q equals it in one case, and in the other it was set as
    // the constant eye.
    ReferenceReflect(n, eye, r);
    int face = MajorFace(r);
    SCOPED_TRACE(testing::Message() << "texel " << texel << " face " << face);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame[4 * texel + c], ToByte(kFaceColours[face][c]), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Eyes, ReflectCubeMap,
                         testing::Values(GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
                                         GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV),
                         [](const testing::TestParamInfo<GLenum>& paramInfo) {
                           // The returned text becomes the suffix of the test's name, where
                           // GoogleTest accepts only letters, digits and underscores and needs
                           // each one to be unique.
                           return paramInfo.param == GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV ? "FromQ"
                                                                                   : "Constant";
                         });


// The internal format goes to GL when the texture is made; the base format picks the matching case
// in the reference model.
struct BaseFormat {
  GLenum internal, base;
};
const BaseFormat kBaseFormats[] = {{GL_ALPHA8, GL_ALPHA},
                                   {GL_LUMINANCE8, GL_LUMINANCE},
                                   {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA},
                                   {GL_INTENSITY8, GL_INTENSITY},
                                   {GL_RGB8, GL_RGB},
                                   {GL_RGBA8, GL_RGBA}};

// The amended environment tables, every base format and mode against the CPU model.
TEST_F(TextureShader, EnvironmentTablesOfEveryBaseFormat) {
  // The channels differ within most texels, so reading the wrong one changes the picture.
  const Texels2x2 texels = {{{0.2f, 0.4f, 0.6f, 0.5f},
                             {0.9f, 0.1f, 0.3f, 0.25f},
                             {0.5f, 0.5f, 0.5f, 1.0f},
                             {0.0f, 0.8f, 1.0f, 0.75f}}};
  const Rgba primary = {0.5f, 0.8f, 0.3f, 0.6f};
  // Only GL_BLEND reads the environment colour.
  const float envColour[4] = {0.25f, 0.5f, 1.0f, 0.3f};
  glEnable(GL_TEXTURE_SHADER_NV);
  ShaderOp(0, GL_TEXTURE_2D);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColour);
  for (const BaseFormat& format : kBaseFormats) {
    MakeTexture2D(0, texels, format.internal);
    for (GLenum mode : {GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL, GL_BLEND}) {
      // std::hex stays in force for the rest of the message, so the mode is printed in hexadecimal
      // too.
      SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << format.base << " mode 0x" << mode);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
      DrawQuad(primary, {0, 0, 0, 0});
      std::vector<uint8_t> frame = Frame();
      for (int texel = 0; texel < 4; ++texel) {
        float t[4], f[4], c[4], out[4];
        for (int k = 0; k < 4; ++k) {
          // The three inputs are rounded to 8 bits before the model runs, so 0.25 enters as
          // 64/255. The texel goes in as plain RGBA, and the base format tells the model how to
          // read it.
          t[k] = ToByte(texels[texel][k]) / 255.0f;
          f[k] = ToByte(primary[k]) / 255.0f;
          c[k] = ToByte(envColour[k]) / 255.0f;
        }
        ReferenceTextureEnvironment(mode, format.base, f, t, c, out);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(frame[4 * texel + k], ToByte(out[k]), 2) << k;
      }
    }
  }
  glDisable(GL_TEXTURE_SHADER_NV);
}

// A stage on a missing or incomplete texture is not consistent and runs as NONE, and so does
// the dot product reading it; the fragment keeps its colour.
TEST_F(TextureShader, MissingOrIncompleteTexturesMakeTheStageNone) {
  // Makes the queried unit active and leaves it so, which later texture calls have to allow for.
  // The start value of -1 keeps a query that wrote nothing from passing as "not consistent".
  auto consistent = [](int unit) {
    glActiveTextureARB(GL_TEXTURE0 + unit);
    GLint c = -1;
    glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, &c);
    return c;
  };
  const Rgba primary = {0.2f, 0.4f, 0.6f, 0.8f};
  glEnable(GL_TEXTURE_SHADER_NV);
  ShaderOp(0, GL_TEXTURE_2D);
  // With REPLACE, a stage that still ran would show its texture in place of the primary colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  ShaderOp(1, GL_DOT_PRODUCT_NV);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
  ShaderOp(2, GL_TEXTURE_2D);  // its 2D target has nothing bound
  auto expectFragmentColour = [&](const char* what) {
    DrawQuad(primary, {0, 0, 0, 0});
    std::vector<uint8_t> frame = Frame();
    for (int texel = 0; texel < 4; ++texel)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(frame[4 * texel + c], ToByte(primary[c]), 1) << what << ", channel " << c;
  };
  glActiveTextureARB(GL_TEXTURE0);
  // Name 0 is the default texture. It has no image here, so the stage has nothing to sample.
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(consistent(0), 0);
  EXPECT_EQ(consistent(1), 0);
  EXPECT_EQ(consistent(2), 0);
  expectFragmentColour("missing");

  const Texels2x2 grey = {{{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1},
                           {0.5f, 0.5f, 0.5f, 1}}};
  MakeTexture2D(0, grey);
  // A mipmapping filter needs the full chain. A 2x2 texture would need a 1x1 level as well, and
  // only level 0 is given.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(consistent(0), 0);
  EXPECT_EQ(consistent(1), 0);
  expectFragmentColour("mipmapped with one level");

  // The last consistency query left unit 1 active, so unit 0 has to be selected before its filter
  // is changed.
  glActiveTextureARB(GL_TEXTURE0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  EXPECT_EQ(consistent(0), 1);
  EXPECT_EQ(consistent(1), 1);
  DrawQuad(primary, {0, 0, 0, 0});
  // Now the texel replaces the colour: red is 128, where the primary colour would give 51. This
  // shows that consistency is worked out again after a filter change.
  EXPECT_NEAR(Frame()[0], ToByte(0.5f), 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDisable(GL_TEXTURE_SHADER_NV);
  // Counting down resets the dot product before the unit it reads and leaves unit 0 active.
  for (int u = 2; u >= 0; --u) ShaderOp(u, GL_NONE);
}

// The expected colours are written out here instead of coming from the shared reference model,
// which gives a second, independent check of the RGBA case.
TEST_F(TextureShader, EnvironmentFollowsTheStagesWhenCombinersAreOff) {
  const Texels2x2 rgba = {{{0.2f, 0.4f, 0.6f, 0.5f},
                           {0.9f, 0.1f, 0.3f, 0.25f},
                           {0.5f, 0.5f, 0.5f, 1.0f},
                           {0.0f, 0.8f, 1.0f, 0.75f}}};
  const Rgba primary = {0.5f, 0.8f, 0.3f, 0.6f};
  const GLenum modes[] = {GL_MODULATE, GL_REPLACE, GL_ADD, GL_DECAL};
  MakeTexture2D(0, rgba);
  glEnable(GL_TEXTURE_SHADER_NV);
  ShaderOp(0, GL_TEXTURE_2D);
  for (GLenum mode : modes) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << mode);
    glActiveTextureARB(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
    DrawQuad(primary, {0, 0, 0, 0});
    std::vector<uint8_t> frame = Frame();
    for (int texel = 0; texel < 4; ++texel) {
      float t[4], out[4];
      for (int c = 0; c < 4; ++c) t[c] = ToByte(rgba[texel][c]) / 255.0f;
      for (int c = 0; c < 3; ++c) {
        float f = primary[c];
        // The last branch is DECAL, a blend by texture alpha: for red in texel 0, 0.5 * (1 - 0.5)
        // + 0.2 * 0.5 is about 0.35. ADD clamps, so red in texel 1, 0.5 + 0.9, becomes 1.
        out[c] = mode == GL_MODULATE ? f * t[c]
                 : mode == GL_REPLACE ? t[c]
                 : mode == GL_ADD     ? std::min(f + t[c], 1.0f)
                                      : f * (1 - t[3]) + t[c] * t[3];
      }
      // ADD sums only the colour; its alpha is multiplied as for MODULATE, so texel 0 gives 0.6 *
      // 0.5 = 0.3. DECAL keeps the fragment's alpha.
      out[3] = mode == GL_DECAL ? primary[3] : mode == GL_REPLACE ? t[3] : primary[3] * t[3];
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(frame[4 * texel + c], ToByte(out[c]), 2) << c;
    }
  }
  glDisable(GL_TEXTURE_SHADER_NV);
}

TEST_F(TextureShader, PassThroughAndCullFragment) {
  glEnable(GL_TEXTURE_SHADER_NV);
  ShaderOp(0, GL_PASS_THROUGH_NV);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // A cull stage yields no colour, so the result of unit 0 passes through unit 1's environment
  // unchanged.
  ShaderOp(1, GL_CULL_FRAGMENT_NV);
  // Unit 1's s runs from 0 to 1 over the quad through DrawQuad's corners; culling s < 0.5 by
  // testing s - 0.5 needs a coordinate shift, so cull on the LESS side of r instead.
  const GLint cull[4] = {GL_GEQUAL, GL_GEQUAL, GL_LESS, GL_GEQUAL};
  // One mode for each of s, t, r and q. Here s and t are never negative and q is 1, so r alone
  // decides.
  glTexEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, cull);
  DrawQuad({1, 1, 1, 1}, {0, 0, 0, 0}, -0.5f, 1);
  std::vector<uint8_t> frame = Frame();
  // r = -0.5 passes the LESS test on every pixel; pass-through shows (s, t, 0, 1) clamped.
  EXPECT_NEAR(frame[0], ToByte(0.25f), 2);
  // Pixel 3 is (1, 1), and its centre has t = 0.75 in green. Its alpha is q = 1.
  EXPECT_NEAR(frame[4 * 3 + 1], ToByte(0.75f), 2);
  EXPECT_EQ(frame[4 * 3 + 3], 255);
  // r = +0.5 fails it: every fragment is discarded and the clear colour stays.
  DrawQuad({1, 1, 1, 1}, {0, 0, 0, 0}, 0.5f, 1);
  // The first draw left non-zero pixels, so zeros here also depend on the frame being cleared
  // between the draws.
  frame = Frame();
  for (uint8_t v : frame) EXPECT_EQ(v, 0);
  glDisable(GL_TEXTURE_SHADER_NV);
}

// With combiners on as well, the texture registers hold the shader stages' results.
TEST_F(TextureShader, CombinersReadTheStageResults) {
  glEnable(GL_TEXTURE_SHADER_NV);
  glEnable(GL_REGISTER_COMBINERS_NV);
  ShaderOp(0, GL_PASS_THROUGH_NV);
  ShaderOp(1, GL_NONE);
  MakeTexture2D(1, {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}});
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE1,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // Inverted zero is 1, so C enters the sum A * B + C * D at full weight. If unit 1's white
  // texture were read, each channel would saturate.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO,
                    GL_UNSIGNED_INVERT_NV, GL_RGB);
  DrawQuad({1, 1, 1, 1}, {0, 0, 0, 0}, 0.5f, 1);
  // Pixel 1 is (1, 0), whose centre has s = 0.75 and t = 0.25; r is 0.5 over the whole quad.
  std::vector<uint8_t> frame = Frame();
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_TEXTURE_SHADER_NV);
  // Unit 1's enabled 2D texture is ignored: its stage is NONE and reads as zero.
  EXPECT_NEAR(frame[4 * 1 + 0], ToByte(0.75f), 2);
  EXPECT_NEAR(frame[4 * 1 + 1], ToByte(0.25f), 2);
  EXPECT_NEAR(frame[4 * 1 + 2], ToByte(0.5f), 2);
}

// Texture shader results map an alpha texture to (1, 1, 1, A), unlike conventional fetches.
TEST_F(TextureShader, AlphaTextureResultIsWhite) {
  GLuint name = 0;
  glActiveTextureARB(GL_TEXTURE0);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  const uint8_t alpha[4] = {64, 64, 64, 64};
  // Rows are two bytes long. With the default alignment of 4, GL would look for the second row at
  // byte 4, past the end of the array.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha);
  glEnable(GL_TEXTURE_SHADER_NV);
  glEnable(GL_REGISTER_COMBINERS_NV);
  ShaderOp(0, GL_TEXTURE_2D);
  // The colour and alpha halves of a combiner have separate inputs, so both must be pointed at the
  // texture to see its RGB and its alpha.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0,
                    GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE0,
                    GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  DrawQuad({0, 0, 0, 1}, {0, 0, 0, 0});
  std::vector<uint8_t> frame = Frame();
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_TEXTURE_SHADER_NV);
  glDeleteTextures(1, &name);
  // A conventional fetch of an alpha texture has black RGB and would give 0 here. The primary
  // colour is black as well, so it cannot be the source of the white.
  EXPECT_EQ(frame[0], 255);
  EXPECT_NEAR(frame[3], 64, 1);
}

TEST_F(TextureShader, InconsistentAndUnsupportedStagesActAsNone) {
  glEnable(GL_TEXTURE_SHADER_NV);
  ShaderOp(0, GL_NONE);
  ShaderOp(1, GL_DOT_PRODUCT_NV);
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0);
  // Starts at 1 so that a query that writes nothing fails the check for 0.
  GLint consistent = 1;
  glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, &consistent);
  EXPECT_EQ(consistent, 0);  // its previous input has no result
  ShaderOp(2, GL_OFFSET_TEXTURE_2D_NV);
  glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_CONSISTENT_NV, &consistent);
  EXPECT_EQ(consistent, 0);
  GLint op = 0;
  glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &op);
  // The operation reads back as it was set, although the stage acts as NONE: being inconsistent
  // changes what runs, not the stored state.
  EXPECT_EQ(op, GL_OFFSET_TEXTURE_2D_NV);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Every stage is NONE: the fragment keeps its colour.
  DrawQuad({0.2f, 0.4f, 0.6f, 0.8f}, {0, 0, 0, 0});
  std::vector<uint8_t> frame = Frame();
  EXPECT_NEAR(frame[0], ToByte(0.2f), 1);
  EXPECT_NEAR(frame[3], ToByte(0.8f), 1);
  glDisable(GL_TEXTURE_SHADER_NV);
  for (int u = 2; u >= 0; --u) ShaderOp(u, GL_NONE);
}

// These errors come from setting the state, so texture shaders need not be enabled. Each
// glGetError also clears the flag, so the next check sees only the call before it.
TEST_F(TextureShader, RestrictedUnitsAndInputsRaiseErrors) {
  ShaderOp(0, GL_DOT_PRODUCT_NV);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
  ShaderOp(2, GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
  glActiveTextureARB(GL_TEXTURE1);
  // A previous input must be a lower unit, so unit 1 may not name itself.
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE1);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
  // GL_MODULATE is no shader operation at all, hence INVALID_ENUM; the calls above used valid
  // values in places where they are not allowed.
  glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_MODULATE);
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
  GLint op = -1;
  glActiveTextureARB(GL_TEXTURE0);
  glGetTexEnviv(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, &op);
  // The refused dot product must leave unit 0's operation as it was, and the start value of -1
  // shows that the query wrote its answer.
  EXPECT_EQ(op, GL_NONE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
