#include "footage/post_effect.h"

#include <cstdio>

#include "composition/param_stream.h"

void PostEffect::SetStream(int32_t /*index*/, ParamStream* stream) { delete stream; }

PostEffect* CreatePostEffect(int32_t effectId) {
  static const char* const kNames[] = {"Blur", "Noise", "Brightness / Contrast", "Invert", "Twirl", "Glow"};
  if (effectId < 0 || effectId > 5) {
    std::printf("Warning: Unknown post effect id: %i. Ignoring.\n", effectId);
    return nullptr;
  }
  std::printf("    Effect: %s.\n", kNames[effectId]);
  std::printf("Warning: this build has no %s effect. Ignoring.\n", kNames[effectId]);
  return nullptr;
}
