/*
 * Draws any mix of base, detail, light, specularity, environment and opacity maps in one pass, or
 * two when there is an opacity map, using NV register combiners. Setup supplies the inputs: lit or
 * white vertex colour, textures on units 0 to 3 and the arrays. SetUpCombiners then wires them
 * into one formula in which a missing map is replaced by a neutral value. SetupRepeat changes only
 * what differs between objects and leans on the state of an earlier Setup. Restore must run before
 * other shaders draw, since enabled combiners replace the normal texture environment.
 */
#include <algorithm>

#include "platform/gl/gl.h"
#include "scene/material.h"
#include "scene/scene.h"
#include "scene/scene_object.h"
#include "shader/fixed_function_shaders.h"
#include "shader/vertex_layouts.h"
#include "texture/texture.h"

namespace {

constexpr int32_t kStride = 48;

// Channel c of the multi layout lies at byte 24 + 8c; channel 2 reads the two zeros, and
// anything beyond would read the next vertex (or past the span), so it reads them too.
void PointTexCoords(int32_t unit, int32_t channel, uint8_t* vertices) {
  glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Channel 1 starts at byte 32. Channel 5 is clamped to 2 and reads the zeros at byte 40, the
  // last eight bytes of the 48-byte vertex.
  glTexCoordPointer(2, GL_FLOAT, kStride, vertices + 24 + 8 * std::clamp(channel, 0, 2));
}

// Serves both Setup and SetupRepeat. Slot 3, the environment, gets no coordinate array here.
void PointArrays(const Material& m, uint8_t* vertices) {
  for (int32_t slot = 0; slot < 3; ++slot)
    if (m.slotTexture[slot]) PointTexCoords(slot, m.slotChannel[slot], vertices);
  // The loop may end with client unit 1 or 2 selected.
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, kStride, vertices);
  glNormalPointer(GL_FLOAT, kStride, vertices + 12);
}

// Sets one RGB input of a general combiner. GL_ALPHA as the component spreads the source's alpha
// over all three channels, which is how the specularity in texture 0's alpha is used.
void Input(GLenum stage, GLenum variable, GLenum source, GLenum component, GLenum mapping = GL_UNSIGNED_IDENTITY_NV) {
  glCombinerInputNV(stage, GL_RGB, variable, source, mapping, component);
}

// The final alpha is taken straight from texture 0 or a constant in the final combiner, so the
// alpha half of each stage is not needed. It is still set, so that no other shader's settings
// remain in it.
void ZeroAlpha(GLenum stage) {
  for (GLenum v : {GL_VARIABLE_A_NV, GL_VARIABLE_B_NV, GL_VARIABLE_C_NV, GL_VARIABLE_D_NV})
    glCombinerInputNV(stage, GL_ALPHA, v, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerOutputNV(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
}

void SetUpCombiners(const Material& m) {
  const bool* present = m.mapPresent;
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, m.diffuse);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  // "one" is zero through the unsigned-invert mapping.
  const GLenum invert = GL_UNSIGNED_INVERT_NV;
  // Stage 0 makes two products: spare0 = (base or diffuse) x (detail or 1), and spare1 = (light
  // map or 1) x vertex colour. With base 0.8, detail 0.5, light map 0.5 and a white vertex, spare0
  // is 0.4 and spare1 is 0.5.
  GLenum c0 = GL_COMBINER0_NV;
  if (present[kMapBase]) Input(c0, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_RGB);
  else Input(c0, GL_VARIABLE_A_NV, GL_CONSTANT_COLOR0_NV, GL_RGB);
  if (present[kMapDetail]) Input(c0, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_RGB);
  else Input(c0, GL_VARIABLE_B_NV, GL_ZERO, GL_RGB, invert);
  if (present[kMapLight]) Input(c0, GL_VARIABLE_C_NV, GL_TEXTURE2_ARB, GL_RGB);
  else Input(c0, GL_VARIABLE_C_NV, GL_ZERO, GL_RGB, invert);
  Input(c0, GL_VARIABLE_D_NV, GL_PRIMARY_COLOR_NV, GL_RGB);
  glCombinerOutputNV(c0, GL_RGB, GL_SPARE0_NV, GL_SPARE1_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE,
                     GL_FALSE);
  ZeroAlpha(c0);
  // Stage 1 puts spare0 x spare1 + (specularity or 1) x (environment or 0) into spare0. Continuing
  // the numbers, with specularity 0.5 and environment 0.4: 0.4 x 0.5 + 0.5 x 0.4 = 0.4. Without an
  // environment map the second product is zero whatever the specularity.
  GLenum c1 = GL_COMBINER1_NV;
  Input(c1, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_RGB);
  Input(c1, GL_VARIABLE_B_NV, GL_SPARE1_NV, GL_RGB);
  if (present[kMapSpecularity]) Input(c1, GL_VARIABLE_C_NV, GL_TEXTURE0_ARB, GL_ALPHA);
  else Input(c1, GL_VARIABLE_C_NV, GL_ZERO, GL_RGB, invert);
  if (present[kMapEnv]) Input(c1, GL_VARIABLE_D_NV, GL_TEXTURE3_ARB, GL_RGB);
  else Input(c1, GL_VARIABLE_D_NV, GL_ZERO, GL_RGB);
  glCombinerOutputNV(c1, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE, GL_FALSE, GL_FALSE,
                     GL_FALSE);
  ZeroAlpha(c1);
  // The final stage computes A x B + (1 - A) x C + D. With A zero this is C + D, that is, spare0
  // plus the product E x F set below.
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // E scales the secondary colour in F. With a light map F is the emission, and E tints it with
  // the surface colour: base 0.8 and emission 0.25 add 0.2 to the 0.4 above, giving 0.6. Without
  // one, the specularity map scales it, or 1 leaves it whole.
  if (present[kMapLight]) {
    glFinalCombinerInputNV(GL_VARIABLE_E_NV, present[kMapBase] ? GL_TEXTURE0_ARB : GL_CONSTANT_COLOR0_NV,
                           GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  } else if (present[kMapSpecularity]) {
    glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  } else {
    glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  }
  glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // G is the alpha that the alpha test and the blending in Setup work on; without an opacity map
  // it is 1.
  if (present[kMapOpacity]) glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  else glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
}

}  // namespace

void MultiBaseShader::MakePassKeys(SceneObject& object, float, Scene&) {
  const Material& m = *object.material;
  const Texture* const* t = m.slotTexture;
  // An opacity map splits the object by alpha: the solid part goes to group 0xD and the blended
  // rest to 0xE, after it. The pass index in each key must match the one Setup tests.
  if (m.mapPresent[kMapOpacity]) {
    object.passCount = 2;
    object.passKeys[0] = MakeSortKey(0xD0000000, 0, t[0], t[1], t[2], t[3], kind);
    object.passKeys[1] = MakeSortKey(0xE0000000, 1, t[0], t[1], t[2], t[3], kind);
  } else {
    object.passCount = 1;
    object.passKeys[0] = MakeSortKey(0x10000000, 0, t[0], t[1], t[2], t[3], kind);
  }
}

void MultiBaseShader::Setup(int32_t pass, SceneObject& object, Scene& scene, uint8_t* vertices) {
  const Material& m = *object.material;
  // A light map replaces the GL lights. White keeps the vertex colour neutral in stage 0, and the
  // emission, which GL would add only while lighting, travels in the secondary colour instead.
  if (m.mapPresent[kMapLight]) {
    glColor4f(1, 1, 1, 1);
    glSecondaryColor3fEXT(m.emission[0], m.emission[1], m.emission[2]);
    glDisable(GL_LIGHTING);
  } else {
    glEnable(GL_LIGHTING);
    ApplyLights(object);
    ApplyMaterial(m);
  }
  for (int32_t slot = 0; slot < 3; ++slot) {
    if (!m.slotTexture[slot]) continue;
    m.slotTexture[slot]->Bind(slot);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m.slotMatrix[slot]);
    glMatrixMode(GL_MODELVIEW);
  }
  // An environment left on unit 3 by another object does not show when this material has none,
  // because the combiners then do not read that unit.
  if (m.slotTexture[3] && m.mapPresent[kMapEnv]) SetUpEnvironmentUnit(3, m.slotTexture[3], scene, nullptr);
  glActiveTextureARB(GL_TEXTURE0_ARB);
  if (m.mapPresent[kMapOpacity]) {
    glEnable(GL_ALPHA_TEST);
    if (pass == 0) {
      glDisable(GL_BLEND);
      // Complementary tests: alpha above 0.9 is drawn here and writes depth, and the rest is
      // blended in pass 1 without writing it.
      glAlphaFunc(GL_GREATER, 0.9f);
      glDepthMask(GL_TRUE);
    } else {
      glAlphaFunc(GL_LEQUAL, 0.9f);
      glDepthMask(GL_FALSE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
  } else {
    // Objects with and without an opacity map share this class, so the opaque case sets these
    // states itself rather than inherit them from the other.
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
  }
  PointArrays(m, vertices);
  SetUpCombiners(m);
}

// Needs an earlier Setup for the same material and pass: textures, matrices, combiners, blending
// and depth mask are taken as they stand. Lights are applied again only when GL lighting is in
// use.
void MultiBaseShader::SetupRepeat(int32_t, SceneObject& object, Scene&, uint8_t* vertices) {
  const Material& m = *object.material;
  if (!m.mapPresent[kMapLight]) ApplyLights(object);
  PointArrays(m, vertices);
}

void MultiBaseShader::FillVertices(const SceneObject& source, uint8_t* destination) {
  FillMultiLayout(source, destination);
}

void MultiBaseShader::Restore() {
  glDisable(GL_REGISTER_COMBINERS_NV);
  glActiveTextureARB(GL_TEXTURE3_ARB);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP_ARB);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);
  // The layers drawn after the scene expect identity texture matrices.
  for (int32_t unit = 3; unit >= 0; --unit) {
    // Counting down leaves unit 0 active at the end, on the client side too. Unit 3 needs only its
    // matrix reset, as its targets went off above and it never had a coordinate array.
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    if (unit < 3) {
      glDisable(GL_TEXTURE_2D);
      glClientActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
}
