/*
 * Blends a layer's colours with their inverse in one combiner stage during its own draw. BeginDraw
 * sets the blend mode, texture and combiners; EndDraw undoes them and must receive the same
 * arguments.
 */
#include <algorithm>
#include <utility>

#include "footage/blend_mode.h"
#include "footage/combiner_setups.h"
#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

void InvertEffect::SetStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  if (index == 0) {
    keep.Assign(std::move(stream));
  }
}

// spare0.rgb = (1 - t)(1 - k) + t k, then times the primary colour.
void InvertEffect::BeginDraw(Texture* texture, int32_t blendMode) {
  SetBlend(blendMode);
  if (texture) texture->Bind(0);
  // The limited value is stored back, so a keep of 1.2 becomes exactly 1 and satisfies the test in
  // IsOff until Update changes it.
  keep.value[0] = std::clamp(keep.value[0], 0.0f, 1.0f);
  // Only the alpha carries a weight: B reads it as 1 - k, D inverts it back to k. With k = 0.25
  // and t = 0.8 the result is 0.2 * 0.75 + 0.8 * 0.25 = 0.35.
  const float constant[4] = {0, 0, 0, 1.0f - keep.value[0]};
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, constant);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  CombineCoverageAlpha();
  glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  // F is the primary colour rather than spare0 alpha as in FinalSpare0, so the layer's tint still
  // applies after inversion.
  glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

void InvertEffect::EndDraw(Texture* texture, int32_t blendMode) {
  glDisable(GL_REGISTER_COMBINERS_NV);
  ResetBlend(blendMode);
  if (texture) texture->Unbind(0);
}
