// VW2: the player's own wavelet-compressed image format.
#pragma once

#include <cstdint>

#include "texture/image_limits.h"

// Decodes a whole VW2 file held in memory. Returns a heap buffer (free with delete[]) of
// width x height texels of R, G, B, A with rows top first, or null for a file it refuses,
// among them pictures with a side above maxSide (refused before any plane is allocated).
uint8_t* DecodeWaveletImage(const uint8_t* bytes, int32_t byteCount, int32_t* width, int32_t* height,
                            int32_t maxSide = kDefaultMaxImageSide);
