/*
 * Draws a layer with changed brightness and contrast by programming one combiner stage around the
 * layer's own draw. Update must run first to refresh the two values, and EndDraw needs the same
 * blendMode and texture as BeginDraw to undo its state.
 */
#include "footage/blend_mode.h"

#include <utility>

#include "footage/combiner_setups.h"
#include "footage/effects.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

void BrightnessContrastEffect::SetStream(int32_t index, std::unique_ptr<ParamStream> stream) {
  if (index == 0) {
    brightness.Assign(std::move(stream));
  } else if (index == 1) {
    contrast.Assign(std::move(stream));
  }
}

void BrightnessContrastEffect::Update(float time) {
  brightness.Update(time);
  contrast.Update(time);
}

// Contrast scales about one half with gain 2g, brightness shifts the result.
void BrightnessContrastEffect::BeginDraw(Texture* texture, int32_t blendMode) {
  SetBlend(blendMode);
  // Only the multiply mode asks for colour premultiplied by coverage.
  SetUpBrightnessContrast(brightness.value[0], contrast.value[0], blendMode == kBlendMultiply);
  if (texture) texture->Bind(0);
}

void BrightnessContrastEffect::EndDraw(Texture* texture, int32_t blendMode) {
  ResetBlend(blendMode);
  glDisable(GL_REGISTER_COMBINERS_NV);
  if (texture) texture->Unbind(0);
}
