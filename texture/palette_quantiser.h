// Palettisation of normal maps made from height maps: a 256-entry palette of unit normals and
// one index byte per texel, for level 0 and every mipmap level.
#pragma once

struct Texture;

// Does nothing unless the record is 24 bits and still holds its pixels; otherwise turns it into
// an 8-bit palettised record (flag kTexturePalettised, palette of B, G, R entries).
void palettise(Texture* texture);
