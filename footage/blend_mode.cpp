/*
 * Sets the GL state of a blend mode before a draw and undoes it afterwards. Both calls must get
 * the same mode, because the blend equation is restored only for the subtractive one. The blend
 * function stays as it was set, which is what the keep-function mode builds on.
 */
#include "footage/blend_mode.h"

#include "footage/combiner_setups.h"
#include "platform/gl/gl.h"

namespace {

// Colour (texture x primary + secondary) x coverage, alpha the coverage (texture alpha x
// primary alpha): the source colour already weighted, for blend functions that cannot do it.
void SetUpPremultiply() {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // Inverted zero is one, so A x B + C x D adds the secondary colour unchanged.
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  CombineCoverageAlpha();
  FinalSpare0(true);
}

}  // namespace

void SetBlend(int32_t mode) {
  glEnable(GL_BLEND);
  glDisable(GL_REGISTER_COMBINERS_NV);
  switch (mode) {
    case kBlendAdditive:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case kBlendMultiply:
      SetUpPremultiply();
      // Gives frame x (colour x alpha + 1 - alpha): colour 0.5 at alpha 0.5 over 0.8 is 0.2 + 0.4
      // = 0.6.
      glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case kBlendSubtractive:
      // Reversed, so the weighted colour is taken from the frame and not the frame from it.
      glBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT_EXT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case kBlendScreen:
      SetUpPremultiply();
      // The same values give 0.25 x 0.2 + 0.8 = 0.85.
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
      break;
    case kBlendKeepFunction:
      break;
    default:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 4.0f / 255.0f);
}

bool ReadsTextureUnit(int32_t mode) { return mode == kBlendMultiply || mode == kBlendScreen; }

void ResetBlend(int32_t mode) {
  if (mode == kBlendSubtractive) glBlendEquationEXT(GL_FUNC_ADD_EXT);
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
}
