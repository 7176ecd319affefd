// EXT_paletted_texture over a driver without index textures: each texture object keeps the
// colour table given to glColorTableEXT, and index uploads are expanded through it into RGB
// (or RGBA, when the table has alpha) texels at upload time. The table must therefore be
// given before the image, which is the order the texture builder uses; a later table change
// does not touch images already uploaded.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/layer_calls.h"

// The colour tables of one context's textures (a member of its layer context).
struct ColorTables {
  static constexpr int kMaxWidth = 256;

  struct Table {
    GLuint texture;
    GLenum target;  // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    GLenum internalFormat;
    int width;
    bool hasAlpha;
    uint8_t rgba[kMaxWidth * 4];
  };

  std::vector<Table> tables;
};

void PalettedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                        GLsizei height, GLint border, GLenum format, GLenum type,
                        const void* pixels);
void PalettedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                           GLsizei width, GLsizei height, GLenum type, const void* pixels);
void PalettedForgetTextures(GLsizei n, const GLuint* textures);
