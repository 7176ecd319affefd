/*
 * Makes the effect object for a numeric id and supplies the stream handling that effects without
 * parameters inherit.
 */
#include "footage/post_effect.h"

#include <cstdio>
#include <new>

#include "footage/effects.h"
#include "footage/param_stream.h"

// The stream arrives by value, so ignoring it still destroys it on return.
void PostEffect::SetStream(int32_t /*index*/, std::unique_ptr<ParamStream> /*stream*/) {}

std::unique_ptr<PostEffect> CreatePostEffect(int32_t effectId) {
  static const char* const kNames[] = {"Blur", "Noise", "Brightness / Contrast", "Invert", "Twirl", "Glow"};
  // Must precede the table lookup: only ids 0 to 5 index kNames.
  if (effectId < kEffectBlur || effectId > kEffectGlow) {
    std::printf("Warning: Unknown post effect id: %i. Ignoring.\n", effectId);
    return nullptr;
  }
  std::printf("    Effect: %s.\n", kNames[effectId]);
  switch (effectId) {
    case kEffectBlur:
      return std::unique_ptr<PostEffect>(new (std::nothrow) BlurEffect);
    case kEffectNoise:
      return std::unique_ptr<PostEffect>(new (std::nothrow) NoiseEffect);
    case kEffectBrightnessContrast:
      return std::unique_ptr<PostEffect>(new (std::nothrow) BrightnessContrastEffect);
    case kEffectInvert:
      return std::unique_ptr<PostEffect>(new (std::nothrow) InvertEffect);
    case kEffectTwirl:
      return std::unique_ptr<PostEffect>(new (std::nothrow) TwirlEffect);
    // After the range check only kEffectGlow, 5, can get here.
    default:
      return std::unique_ptr<PostEffect>(new (std::nothrow) GlowEffect);
  }
}
