// Writes 8-bit RGB frames as PNG files (libpng).
#pragma once

#include <cstdint>

// `rgb` holds height rows of width * 3 bytes, bottom row first as glReadPixels returns them.
bool WritePngBottomUp(const char* path, int32_t width, int32_t height, const uint8_t* rgb);
