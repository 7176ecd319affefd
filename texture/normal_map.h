// Height maps into normal maps.
#pragma once

#include <cstdint>

struct Texture;

// Turns a decoded image (4-byte texels, w x h) into a normal map in place: the height of a
// texel is the mean of R, G, B, the normal is (gx, gy, scale) from the differences to the next
// texel right and up (wrapping), stored as R, G, B = n * 127 + 128; A is unchanged. With the
// manager's mip option on, the unnormalised normals are kept in texture->normals for the
// normal-map mipmap filter. Marks the texture as a normal map from a height map.
void HeightToNormal(Texture* texture, uint8_t* texels, int32_t width, int32_t height, float scale);
