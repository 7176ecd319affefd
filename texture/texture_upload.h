// Handing a built record to GL.
#pragma once

struct Texture;

// Palettises a normal map from a height map when the manager asks for it, creates the GL object,
// specifies every level and frees the pixel data. Unit 0 is left active with nothing bound.
void Upload(Texture* texture);
// Specifies the record's levels into whatever is bound on its kind's target, choosing the
// formats from bitsPerPixel, the kind and the manager's s3tc option, and sets bytesUsed.
// 8-bit records need their palette and must be 2D (fatal otherwise).
void SpecifyImage(Texture* texture);
// Filters of a rectangle texture (GL_TEXTURE_RECTANGLE_NV, bound on the active unit): linear both
// ways. Rectangles have no mipmaps, and Mesa's level-of-detail for them counts a texel as if the
// coordinates were normalised, so with a nearest minification filter every enlargement by less
// than the texture's size is taken for a reduction and sampled nearest (8-pixel steps on a 40x32
// image enlarged to 320x240). With both filters linear the choice no longer matters.
void SetRectangleFilters();
