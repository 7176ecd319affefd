// Operations on decoded images: width x height texels of 4 bytes, rows one after another.
#pragma once

#include <cstdint>
#include <memory>

// Exchanges bytes 0 and 2 of every texel (B,G,R,A <-> R,G,B,A).
void SwapRedBlue(uint8_t* texels, int32_t texelCount);
// Reverses the order of the rows. Nothing for a missing buffer or a zero size.
void FlipRows(uint8_t* texels, int32_t width, int32_t height);
// Reverses the order of the texels within every row. Nothing for a missing buffer or a zero size.
void MirrorRows(uint8_t* texels, int32_t width, int32_t height);

// A buffer of width x height texels, zero-filled when `clear` is set, or
// null when the sides are not positive, the byte count would not fit in 32 bits, or memory runs
// out. Every decoder gets its one result buffer here, so a header that claims a huge image fails
// cleanly; decoders that may leave texels undecoded (short files) ask for the zero fill.
std::unique_ptr<uint8_t[]> AllocateImage(int32_t width, int32_t height, bool clear);
