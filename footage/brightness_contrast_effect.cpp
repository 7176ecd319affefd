#include <algorithm>

#include "composition/layer_drawing.h"
#include "footage/combiner_setups.h"
#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

void BrightnessContrastEffect::SetStream(int32_t index, ParamStream* stream) {
  if (index == 0) {
    brightness.Assign(stream);
  } else if (index == 1) {
    contrast.Assign(stream);
  } else {
    delete stream;
  }
}

void BrightnessContrastEffect::Update(float time) {
  brightness.Update(time);
  contrast.Update(time);
}

// spare0.rgb = (2t - 1) * g + o: contrast scales about one half with gain 2g, brightness shifts.
void BrightnessContrastEffect::BeginDraw(Texture* texture, int32_t blendMode) {
  SetBlend(blendMode);
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  float g = std::clamp(contrast.value[0] + 0.5f, 0.0f, 1.0f);
  float o = (brightness.value[0] + 1.0f) * 0.5f;
  const float gain[4] = {g, g, g, 0.5f}, offset[4] = {o, o, o, 0.5f};
  glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, gain);
  glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, offset);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  CombineCoverageAlpha();
  FinalSpare0(blendMode == 3);
  if (texture) texture->bind(0);
}

void BrightnessContrastEffect::EndDraw(Texture* texture, int32_t blendMode) {
  ResetBlend(blendMode);
  glDisable(GL_REGISTER_COMBINERS_NV);
  if (texture) texture->unbind(0);
}
