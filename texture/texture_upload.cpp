/*
 * Hands a record's pixels to GL and then drops them from system memory. Upload creates and binds
 * the GL object, and SpecifyImage fills whatever object is bound to the record's target, so it
 * also serves binds of records that have no object of their own. Formats follow from the depth,
 * the kind and the owner's s3tc option. With s3tc, all levels are compressed or fetched from the
 * cache in one go before the first is specified, and are then matched to GL levels by their index.
 */
#include "texture/texture_upload.h"

#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "platform/os/profiler.h"
#include "texture/mipmaps.h"
#include "texture/palette_quantiser.h"
#include "texture/s3tc_cache.h"
#include "texture/s3tc_compression.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

struct Formats {
  GLint internal;
  GLenum format;
  int32_t countedBits;  // memory per texel as the usage report counts it
};

// Rectangle textures are never compressed. For a depth other than 8, 24 or 32 the result is false
// and f is left unset, so it must not be read.
bool ChooseFormats(const Texture* t, Formats* f) {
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

bool CompressedFormat(GLint internal) {
  return internal == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || internal == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// Each level GL is given, in the order the uploads below go through them: a cube
// map's six faces, else level 0 and the mipmap levels.
std::vector<S3tcImage> LevelImages(const Texture* t) {
  const int32_t bytesPerTexel = t->bitsPerPixel / 8;
  std::vector<S3tcImage> images;
  if (t->kind == TEXTYPE_CUBE) {
    const size_t faceBytes = size_t(t->width) * t->height * bytesPerTexel;
    // Faces are square, so the width serves as both sides. The entries point into the record's own
    // pixels, which must not be freed while the list is in use.
    for (int face = 0; face < 6; ++face) images.push_back({t->pixels.get() + faceBytes * face, t->width, t->width});
    return images;
  }
  images.push_back({t->pixels.get(), t->width, t->height});
  int32_t w = t->width;
  int32_t h = t->height;
  // This walk has to match the one in SpecifyImage, in its limit and in its use of MipSide: entry
  // n of the list becomes GL level n.
  for (int32_t level = 1; level <= t->mipCount && level <= kMaxMipLevels; ++level) {
    w = MipSide(w);
    h = MipSide(h);
    images.push_back({t->mipLevels[level - 1].get(), w, h});
  }
  return images;
}

// The blocks of every level: from the manager's cache when it holds them, else compressed
// here (and kept when the cache is being filled).
std::vector<std::vector<uint8_t>> CompressedLevels(const Texture* t) {
  const std::vector<S3tcImage> images = LevelImages(t);
  const int32_t bytesPerTexel = t->bitsPerPixel / 8;
  std::vector<std::vector<uint8_t>> blocks;
  S3tcCache* cache = t->owner->s3tcCache;
  // The key is computed from the images and their depth, not from a file name, so generated
  // textures can use the cache as well.
  const std::string key = cache ? cache->KeyOf(images, bytesPerTexel) : std::string();
  if (cache && cache->Load(key, images, bytesPerTexel, &blocks)) return blocks;
  CompressS3tc(images, bytesPerTexel, &blocks);
  if (cache) cache->Store(key, blocks);
  return blocks;
}

// One level from texels, or from its blocks when the record is compressed here.
void SpecifyLevel(GLenum target, GLint level, const Formats& f, int32_t w, int32_t h, const uint8_t* texels,
                  const std::vector<uint8_t>* blocks) {
  // Without blocks, texels may be null: glTexImage2D then allocates the storage and leaves its
  // contents undefined, as for a target created without a fill.
  if (blocks) {
    glCompressedTexImage2D(target, level, GLenum(f.internal), w, h, 0, GLsizei(blocks->size()), blocks->data());
  } else {
    glTexImage2D(target, level, f.internal, w, h, 0, f.format, GL_UNSIGNED_BYTE, texels);
  }
}

void SetFilters(GLenum target, GLint minification) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minification);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

}  // namespace

void SetRectangleFilters() { SetFilters(GL_TEXTURE_RECTANGLE_NV, GL_LINEAR); }

void SpecifyImage(Texture* t) {
  Formats f;
  // An unsupported depth returns before any GL state is touched, leaving the bound object without
  // an image.
  if (!ChooseFormats(t, &f)) return;
  // The indices mean nothing without their colours, so the palette is loaded into the bound 2D
  // texture before the image. It is 256 entries of three bytes.
  if (t->bitsPerPixel == 8) {
    if (!(t->flags & kTexturePalettised) || !t->palette) FatalExit("8 bit textures must have a palette.");
    if (t->kind != TEXTYPE_2D && t->kind != TEXTYPE_2D_TOO) FatalExit("Palleted textures must be 2^n * 2^m 2d textures.");
    glColorTableEXT(GL_TEXTURE_2D, GL_RGB, 256, GL_BGR_EXT, GL_UNSIGNED_BYTE, t->palette.get());
  }
  // Rows of 3-byte and 1-byte texels are packed; GL's default of 4-byte row alignment would
  // read past the end of narrow levels.
  GLint alignment = 4;
  // The caller's alignment is remembered and put back at the end. With alignment 4, a 24-bit level
  // 2 texels wide would be read as rows of 8 bytes although they hold 6.
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const int32_t w = t->width;
  const int32_t h = t->height;
  // Compressed on the processor, over every level at once; a record without texels is only
  // given its storage.
  std::vector<std::vector<uint8_t>> blocks;
  if (CompressedFormat(f.internal) && t->pixels) blocks = CompressedLevels(t);
  // Null when nothing was compressed, which makes SpecifyLevel take the texels instead.
  auto blocksOf = [&blocks](size_t image) { return image < blocks.size() ? &blocks[image] : nullptr; };
  switch (t->kind) {
    case TEXTYPE_CUBE: {
      const size_t faceBytes = size_t(w) * h * t->bitsPerPixel / 8;
      for (int face = 0; face < 6; ++face) {
        const uint8_t* data = t->pixels ? t->pixels.get() + faceBytes * face : nullptr;
        SpecifyLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, f, w, w, data, blocksOf(face));
      }
      // Only level 0 exists here, and GL's default minification filter expects mipmaps, so without
      // this call the texture would be incomplete and could not be sampled.
      SetFilters(GL_TEXTURE_CUBE_MAP_ARB, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Widened to 64 bits before multiplying: 4096 x 4096 at 32 bits and six faces comes to
      // 3221225472 bits, beyond int32_t, while the result of 402653184 bytes fits.
      t->bytesUsed = int32_t(int64_t(w) * h * f.countedBits * 6 / 8);
      break;
    }
    case TEXTYPE_NXM:
      glTexImage2D(GL_TEXTURE_RECTANGLE_NV, 0, f.internal, w, h, 0, f.format, GL_UNSIGNED_BYTE, t->pixels.get());
      SetRectangleFilters();
      t->bytesUsed = int32_t(int64_t(w) * h * f.countedBits / 8);
      break;
    default: {
      SpecifyLevel(GL_TEXTURE_2D, 0, f, w, h, t->pixels.get(), blocksOf(0));
      if (t->mipCount > 0) {
        // This filter samples between levels, so it is set only when the levels below 0 are
        // specified too.
        SetFilters(GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR);
        int32_t lw = w;
        int32_t lh = h;
        for (int32_t level = 1; level <= t->mipCount && level <= kMaxMipLevels; ++level) {
          lw = MipSide(lw);
          lh = MipSide(lh);
          SpecifyLevel(GL_TEXTURE_2D, level, f, lw, lh, t->mipLevels[level - 1].get(), blocksOf(level));
        }
      } else {
        SetFilters(GL_TEXTURE_2D, GL_NEAREST);
      }
      t->bytesUsed = int32_t(int64_t(w) * h * f.countedBits / 8);
      break;
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void Upload(Texture* t) {
  // Has to happen before SpecifyImage, which reads the depth, flags and palette of the record.
  if (t->owner && t->owner->paletteNormalMaps && (t->flags & kTextureNormalFromHeight)) {
    Profiler::Begin("97nmap compression");
    Palettise(t);
    Profiler::End("97nmap compression");
  }
  Profiler::Begin("96Texture upload");
  glActiveTextureARB(GL_TEXTURE0_ARB);
  GLuint name = 0;
  glGenTextures(1, &name);
  t->glName = name;
  const GLenum target = TextureTargetOf(t->kind);
  glBindTexture(target, name);
  SpecifyImage(t);
  // GL has taken its own copy by the time the image calls return, so the texels can go. mipCount
  // stays, and Texture::UploadPixels still chooses its filter by it.
  t->FreePixelData();
  // Leaves unit 0 active with nothing bound on this target, so a caller that goes on to set
  // parameters must bind the texture again, as Finish does.
  glBindTexture(target, 0);
  Profiler::End("96Texture upload");
}
