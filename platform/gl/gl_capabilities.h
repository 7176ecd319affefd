// Capability values read once the GL entry points are fetched: how many general register
// combiners and texture units the shader choice may count on.
#pragma once

#include <cstdint>

extern int32_t gMaxGeneralCombiners;  // 0 without register combiners
extern int32_t gTextureUnits;         // 1 without multitexture
