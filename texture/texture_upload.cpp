#include "texture/texture_upload.h"

#include "composition/profiler.h"
#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "texture/mipmaps.h"
#include "texture/palette_quantiser.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

struct Formats {
  GLint internal;
  GLenum format;
  int32_t countedBits;  // memory per texel as the usage report counts it
};

bool chooseFormats(const Texture* t, Formats* f) {
  const bool s3tc = t->owner && t->owner->s3tc && t->kind != TEXTYPE_NXM;
  switch (t->bitsPerPixel) {
    case 8:
      *f = {GL_COLOR_INDEX8_EXT, GL_COLOR_INDEX, 8};
      return true;
    case 24:
      *f = s3tc ? Formats{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB, 2} : Formats{GL_RGB, GL_RGB, 24};
      return true;
    case 32:
      *f = s3tc ? Formats{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, 4} : Formats{GL_RGBA, GL_RGBA, 32};
      return true;
    default:
      return false;
  }
}

void setFilters(GLenum target, GLint minification) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minification);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

void setRectangleFilters() { setFilters(GL_TEXTURE_RECTANGLE_NV, GL_LINEAR); }

void specifyImage(Texture* t) {
  Formats f;
  if (!chooseFormats(t, &f)) return;
  if (t->bitsPerPixel == 8) {
    if (!(t->flags & kTexturePalettised) || !t->palette) FatalExit("8 bit textures must have a palette.");
    if (t->kind != TEXTYPE_2D && t->kind != 2) FatalExit("Palleted textures must be 2^n * 2^m 2d textures.");
    glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_BGR_EXT, GL_UNSIGNED_BYTE, t->palette.get());
  }
  // Rows of 3-byte and 1-byte texels are packed; GL's default of 4-byte row alignment would
  // read past the end of narrow levels.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const int32_t w = t->width;
  const int32_t h = t->height;
  switch (t->kind) {
    case TEXTYPE_CUBE: {
      const size_t faceBytes = size_t(w) * h * t->bitsPerPixel / 8;
      for (int face = 0; face < 6; ++face) {
        const uint8_t* data = t->pixels ? t->pixels.get() + faceBytes * face : nullptr;
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, f.internal, w, w, 0, f.format, GL_UNSIGNED_BYTE,
                     data);
      }
      setFilters(GL_TEXTURE_CUBE_MAP_ARB, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      t->bytesUsed = int32_t(int64_t(w) * h * f.countedBits * 6 / 8);
      break;
    }
    case TEXTYPE_NXM:
      glTexImage2D(GL_TEXTURE_RECTANGLE_NV, 0, f.internal, w, h, 0, f.format, GL_UNSIGNED_BYTE, t->pixels.get());
      setRectangleFilters();
      t->bytesUsed = int32_t(int64_t(w) * h * f.countedBits / 8);
      break;
    default: {
      glTexImage2D(GL_TEXTURE_2D, 0, f.internal, w, h, 0, f.format, GL_UNSIGNED_BYTE, t->pixels.get());
      if (t->mipCount > 0) {
        setFilters(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR);
        int32_t lw = w;
        int32_t lh = h;
        for (int32_t level = 1; level <= t->mipCount && level <= kMaxMipLevels; ++level) {
          lw = mipSide(lw);
          lh = mipSide(lh);
          glTexImage2D(GL_TEXTURE_2D, level, f.internal, lw, lh, 0, f.format, GL_UNSIGNED_BYTE,
                       t->mipLevels[level - 1].get());
        }
      } else {
        setFilters(GL_TEXTURE_2D, GL_NEAREST);
      }
      t->bytesUsed = int32_t(int64_t(w) * h * f.countedBits / 8);
      break;
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void upload(Texture* t) {
  if (t->owner && t->owner->paletteNormalMaps && (t->flags & kTextureNormalFromHeight)) {
    Profiler::Begin("97nmap compression");
    palettise(t);
    Profiler::End("97nmap compression");
  }
  Profiler::Begin("96Texture upload");
  glActiveTextureARB(GL_TEXTURE0_ARB);
  GLuint name = 0;
  glGenTextures(1, &name);
  t->glName = name;
  const GLenum target = textureTarget(t->kind);
  glBindTexture(target, name);
  specifyImage(t);
  t->freePixelData();
  glBindTexture(target, 0);
  Profiler::End("96Texture upload");
}
