// EXT_paletted_texture over a driver without index textures: each texture object keeps the
// colour table given to glColorTableEXT, and index uploads are expanded through it into RGB
// (or RGBA, when the table has alpha) texels at upload time. The table must therefore be
// given before the image, which is the order the texture builder uses; a later table change
// does not touch images already uploaded.
#pragma once

#include "platform/gl/layer_calls.h"

void palettedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                        GLsizei height, GLint border, GLenum format, GLenum type,
                        const void* pixels);
void palettedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                           GLsizei width, GLsizei height, GLenum type, const void* pixels);
void palettedForgetTextures(GLsizei n, const GLuint* textures);
// Forgets every table (a new context).
void palettedReset();
