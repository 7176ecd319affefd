// Blend modes: how a layer's picture joins the frame beneath it, set up by the renderer for a
// layer's draw and by the effects that draw it themselves. The layer record stores the number.
//
// Normal is 0 and 1 (and anything outside 0-6). Multiply and screen first premultiply the
// colour by its coverage in the register combiners, since their blend functions ignore the
// source alpha. Every mode drops fragments of alpha 4/255 or less.
#pragma once

#include <cstdint>

enum BlendMode : int32_t {
  kBlendNormal = 0,
  kBlendNormalToo = 1,
  kBlendAdditive = 2,
  kBlendMultiply = 3,
  kBlendSubtractive = 4,
  kBlendScreen = 5,
  // Blending on with the blend function left as it was set last.
  kBlendKeepFunction = 6,
};

// Blending, the combiner premultiply where the mode needs it, and the alpha test.
void SetBlend(int32_t mode);
// Whether the mode's set-up reads the colour bound on texture unit 0 through the register
// combiners (multiply and screen), rather than through the texture environment.
bool ReadsTextureUnit(int32_t mode);
// Undoes SetBlend: the blend equation back to add, combiners, blending and alpha test off.
void ResetBlend(int32_t mode);
