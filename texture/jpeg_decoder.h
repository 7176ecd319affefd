// JPEG decoder over libjpeg, reading through the open file.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/image_limits.h"

class VirtualFile;

// Returns a buffer (delete[]) of width x height texels of B, G, R and a fourth byte 0, rows top
// first, or null when libjpeg reports an error or the image is neither colour nor greyscale
// (CMYK). Greyscale images are expanded to colour. A file that ends early decodes what it holds,
// as libjpeg's own file source does. Pictures with a side above maxSide or larger than the file
// can hold (image_limits.h), and progressive files of more than 100 scans, are refused.
std::unique_ptr<uint8_t[]> DecodeJpeg(VirtualFile* file, int32_t* width, int32_t* height, int32_t maxSide = kDefaultMaxImageSide);
