// Filling fresh Texture records with pixel data from image files. Every size rule violation
// and every image that does not decode is fatal; a false result means a path the builder
// cannot work with (no usable dot for a cube or tonal map, or a record of the wrong depth).
#pragma once

struct Texture;

// One image into a 24- or 32-bit record (bitsPerPixel set beforehand); in the manager's
// normal-map mode the image is a height map and becomes a normal map. Sides that are not
// powers of two make a rectangle texture when the manager allows it (multiples of 8 only).
bool BuildColorMap(Texture* texture, const char* path);
// The A bytes of a 32-bit record that BuildColorMap has filled, from a second image of the same
// size: its brightness, or its own alpha when it has one and alphaFromLuminance is off.
bool BuildAlphaMap(Texture* texture, const char* path);
// Six square power-of-two faces of equal size. `path` names any face: the two characters in
// front of its last dot are overwritten with LF, RT, UP, DN, FR, BK in turn (GL face order
// +X, -X, +Y, -Y, +Z, -Z) and are left holding the last one.
bool BuildCubeMap(Texture* texture, char* path);
// Three images of equal size into the R, G and B bytes: `path` names level 0, the character in
// front of its last dot is the level digit and is overwritten with '0', '1', '2'.
bool BuildTonalMap(Texture* texture, char* path);
