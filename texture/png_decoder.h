// PNG decoder over libpng, reading through the open file.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/image_limits.h"

class VirtualFile;

// Returns a buffer (delete[]) of width x height texels of B, G, R, A, rows top first as the
// file stores them, or null when libpng reports an error. 16-bit channels keep their high
// byte; palettes, low bit depths and greyscale are expanded to colour; a tRNS chunk becomes
// the alpha bytes; images without alpha get A = 255. Pictures with a side above maxSide or larger
// than the file can hold (image_limits.h) are refused, and no chunk may ask for more than 1 MB.
std::unique_ptr<uint8_t[]> DecodePng(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide = kDefaultMaxImageSide);
