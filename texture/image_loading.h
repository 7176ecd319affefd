// DecodeImage: one image file, by path, into the common decoded layout.
//
// The file is opened through the texture's manager's FileSystem; the decoder is chosen by the
// last three characters of the name the file was found under (JPG, PNG, TGA, VW2; LWF is
// recognised and refused; anything else is fatal). One console line per image:
//   "  Texture: <path>(PNG)...ok. "
#pragma once

#include <cstdint>
#include <memory>

#include "texture/image_limits.h"

class FileSystem;
struct Texture;

// Whether a file found under `name` has a decoder (what DecodeImageFile would not refuse as an
// unknown extension, which is fatal there).
bool HasImageDecoder(const char* name);

// Returns a buffer of width x height texels of R, G, B, A, rows bottom first, or
// null. hasAlpha is true for PNG and TGA, whose A bytes carry the image's alpha; callers never
// read the A bytes of the others. Pictures are bounded by the manager's maxImageSide and by what
// their file can hold (image_limits.h).
std::unique_ptr<uint8_t[]> DecodeImage(Texture* texture, const char* path, int32_t* width, int32_t* height, bool* hasAlpha);

// The same through a file system directly: what DecodeImage does once it has reached the
// texture's manager's file system. Null files give null, without a log line.
std::unique_ptr<uint8_t[]> DecodeImageFile(FileSystem* files, const char* path, int32_t* width, int32_t* height,
                                           bool* hasAlpha, int32_t maxSide = kDefaultMaxImageSide);
