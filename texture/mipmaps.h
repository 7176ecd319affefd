// Mipmap levels, made on the processor between building level 0 and the upload.
//
// The chain halves each side (integer division, never below 1) down to 1 x 1; mipLevels[i]
// holds level i + 1 in the texture's own texel layout, rows bottom first.
#pragma once

#include <cstdint>

class PseudoRandom;
struct Texture;

// Box filter (2 x 2, or pairs along a line once a side is 1), renormalised in the manager's
// normal-map mode; for a normal map with its float normals, the normal-map filter instead.
// Nothing for cube maps, rectangle textures, records without pixels or with levels already.
void BuildMipmaps(Texture* texture);
// Levels that are random crops of level 0 (two draws of random per level), so hatching strokes
// keep their width at every level.
void BuildTonalMipmaps(Texture* texture, PseudoRandom& random);

// Size of the level below a w x h level.
inline int32_t MipSide(int32_t side) { return side / 2 > 0 ? side / 2 : 1; }

// One level of the box filter from the level above (aw x ah texels of `bytesPerTexel` bytes):
// a 2 x 2 box, or the line rule when a side of the level above is 1.
void BoxFilterLevel(const uint8_t* above, int32_t aw, int32_t ah, int32_t bytesPerTexel, uint8_t* out);
// Rescales every texel's R, G, B, read as a vector (byte - 128) / 127, to unit length. A zero
// vector has no direction and is left as it is.
void RenormalizeTexels(uint8_t* texels, int32_t count, int32_t bytesPerTexel);
