// TGA decoder: uncompressed (type 2) and run-length (type 10) true colour of depth 24 or 32.
// Everything else (colour-mapped, greyscale, 16-bit) is refused.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/image_limits.h"

class VirtualFile;

// Returns a buffer (delete[]) of width x height texels of B, G, R, A, rows bottom first (the
// descriptor's row and column order corrected), or null for a refused file. 24-bit data gets
// A = 255. A packet that would run past the image is cut at its end; texels a short file leaves
// undecoded are 0. Pictures with a side above maxSide, or larger than the file's bytes can hold
// (see image_limits.h), are refused before anything is allocated.
std::unique_ptr<uint8_t[]> DecodeTga(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide = kDefaultMaxImageSide);
