// The capability values the shader choice counts on: how many general register combiners and
// texture units the current context offers. They belong to a context, so they are read from
// it (the scene renderer does when it is created) and handed down, never kept process-wide.
#pragma once

#include <cstdint>

struct GlCapabilities {
  int32_t maxGeneralCombiners = 0;  // 0 without register combiners
  int32_t textureUnits = 1;         // 1 without multitexture
};

// From the current context's extension string and limits (through the layer, so the emulated
// extensions count).
GlCapabilities ReadGlCapabilities();
