/*
 * Programs register-combiner state and draws the four-unit quads that the effects share. The
 * set-up functions leave their state in GL for the caller's next draw, and the caller disables the
 * combiners afterwards.
 */
#include "footage/combiner_setups.h"

#include <algorithm>

#include "platform/gl/gl.h"
#include "texture/texture.h"

// Programs only the alpha half of stage 0, so callers can set the colour half independently. A
// primary alpha of 0.5 over a texture alpha of 0.5 gives 0.25.
void CombineCoverageAlpha() {
  glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
}

void FinalSpare0(bool premultiply) {
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // The final combiner offers the product E F as an input, so premultiplying needs no extra
  // general stage: colour 0.8 with alpha 0.5 leaves as 0.4.
  if (premultiply) {
    glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  } else {
    glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  }
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

void BindOnFourUnits(Texture* texture) {
  for (int32_t unit = 3; unit >= 0; --unit) {
    texture->Bind(unit);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
  }
  // Later matrix calls would otherwise change a texture matrix.
  glMatrixMode(GL_MODELVIEW);
}

void UnbindFourUnits(Texture* texture) {
  for (int32_t unit = 3; unit >= 0; --unit) texture->Unbind(unit);
}

void DrawFourUnitQuad(float x1, float y1, float s, float t, const float offsets[4][2]) {
  const float corners[4][4] = {{-1, -1, 0, 0}, {x1, -1, s, 0}, {x1, y1, s, t}, {-1, y1, 0, t}};
  glBegin(GL_QUADS);
  for (const auto& c : corners) {
    // glVertex2f takes the coordinates current at that moment, so all four units must be set
    // before it.
    for (int32_t unit = 0; unit < 4; ++unit) {
      glMultiTexCoord2fARB(GL_TEXTURE0_ARB + unit, c[2] + offsets[unit][0], c[3] + offsets[unit][1]);
    }
    glVertex2f(c[0], c[1]);
  }
  glEnd();
}

void SetUpBrightnessContrast(float brightness, float contrast, bool premultiply) {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  // Zero contrast and brightness give g = o = 0.5, and (2t - 1) 0.5 + 0.5 = t leaves the picture
  // unchanged. Contrast of 0.5 or more reaches the largest gain, 2; -0.5 or less flattens the
  // picture to o.
  float g = std::clamp(contrast + 0.5f, 0.0f, 1.0f);
  float o = (brightness + 1.0f) * 0.5f;
  const float gain[4] = {g, g, g, 0.5f}, offset[4] = {o, o, o, 0.5f};
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, gain);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, offset);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // Inverted zero is 1, so the product C D is just the offset.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  CombineCoverageAlpha();
  FinalSpare0(premultiply);
}
