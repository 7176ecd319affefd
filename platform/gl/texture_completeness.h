// Whether the texture a unit has bound to a target can be sampled: its base level has an
// image, a mipmapping minification filter finds every level down to 1x1 with halved sizes and
// the same internal format, and a cube map's faces are square and alike. Texture shaders need
// this (a stage on an incomplete texture is not consistent and runs as NONE); the driver
// would sample such a texture as black instead. Asks the driver, so it needs a current context.
#pragma once

#include <GL/gl.h>

bool TextureTargetComplete(int unit, GLenum target);
