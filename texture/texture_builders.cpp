/*
 * Turns decoded image files into the level 0 pixels of a Texture record, before any GL object
 * exists. Every builder decodes to four bytes per texel, checks the sizes, then packs the bytes
 * into the record's own depth, which the caller has set beforehand. A colour map may be followed
 * by an alpha map, which writes into the pixels the first one allocated; cube and tonal maps
 * gather several files into one buffer. The cube and tonal builders rewrite the caller's path as
 * they go, so it has to be a private copy.
 */
#include "texture/texture_builders.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/os/fatal.h"
#include "texture/image_loading.h"
#include "texture/image_rows.h"
#include "texture/normal_map.h"
#include "texture/texture.h"
#include "texture/texture_manager.h"

namespace {

// Face suffixes in GL face order, read in pairs.
constexpr char kCubeSuffixes[] = "LFRTUPDNFRBK";

// Four bytes per texel whatever the depth of the record being filled, which is why the loops below
// step through the input by 4. Null texels mean the decode failed.
struct DecodedImage {
  std::unique_ptr<uint8_t[]> texels;
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;
};

DecodedImage Decode(Texture* t, const char* path) {
  DecodedImage image;
  image.texels = DecodeImage(t, path, &image.width, &image.height, &image.hasAlpha);
  return image;
}

// The decode has already said why on the texture line. Optional maps (a scene's) are drawn
// without; any other image is needed.
bool ImageMissing(const Texture* t, const char* path) {
  // A record without an owner counts as needing its image. The false returned here is handed
  // straight on by the builders as their own result.
  if (!t->owner || !t->owner->optionalMaps) FatalExit("Error: texture image %s is not usable.", path);
  std::printf("Warning: map %s cannot be loaded; drawing without it.\n", path);
  return false;
}

// A side of 0 passes, because IsPowerOfTwo counts 0.
void RequirePowerOfTwo(int32_t w, int32_t h) {
  if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)) FatalExit("Warning: Non-power of two texture! (%i,%i)", w, h);
}

}  // namespace

bool BuildColorMap(Texture* t, const char* path) {
  const DecodedImage image = Decode(t, path);
  if (!image.texels) return ImageMissing(t, path);
  const int32_t w = image.width;
  const int32_t h = image.height;
  if (!IsPowerOfTwo(w) || !IsPowerOfTwo(h)) {
    if (!t->owner->allowNonPowerOfTwo) FatalExit("Warning: Non-power of two texture! (%i,%i)", w, h);
    // The kind decides the GL target at upload, so it is settled here. A 640 x 360 image passes
    // the next check (80 and 45 times 8), while 640 x 350 is fatal because 350 leaves 6.
    t->kind = TEXTYPE_NXM;
    if (w % 8 != 0 || h % 8 != 0) FatalExit("  even n*m dimensions should be multiplies of 8!(%i,%i)", w, h);
    std::printf("  building extended non-power of two texture! (%i,%i)\n", w, h);
  }
  t->width = w;
  t->height = h;
  const int32_t bpt = t->bitsPerPixel / 8;
  t->pixels.reset(new uint8_t[size_t(w) * h * bpt]);
  if (t->owner->normalMapMode) HeightToNormal(t, image.texels.get(), w, h, 20.0f);
  const uint8_t* __restrict in = image.texels.get();
  uint8_t* __restrict out = t->pixels.get();
  const size_t count = size_t(w) * h;
  // Colour bytes from the image; a 32-bit record's A starts opaque (0xFF) for the alpha map.
  if (bpt == 4) {
    for (size_t i = 0; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, in + i * 4, 4);
      // The texel is handled as one 32-bit word; on a little-endian machine the top byte of the
      // word is the fourth in memory, the A byte.
      v |= 0xFF000000u;
      std::memcpy(out + i * 4, &v, 4);
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      out[i * 3] = in[i * 4];
      out[i * 3 + 1] = in[i * 4 + 1];
      out[i * 3 + 2] = in[i * 4 + 2];
    }
  }
  return true;
}

bool BuildAlphaMap(Texture* t, const char* path) {
  // Needs the 32-bit pixels of an earlier BuildColorMap; without them there is no A byte to write
  // and no size to compare with.
  if (t->bitsPerPixel != 32 || t->kind == TEXTYPE_CUBE || !t->pixels) return false;
  const DecodedImage image = Decode(t, path);
  if (!image.texels) return ImageMissing(t, path);
  if (image.width != t->width || image.height != t->height) {
    FatalExit("Error: Map size mismatch (%i,%i[color] != %i,%i[alpha])", t->width, t->height, image.width,
              image.height);
  }
  const bool luminance = !image.hasAlpha || t->owner->alphaFromLuminance;
  const bool clear = t->owner->clearTransparentColor;
  const uint8_t* in = image.texels.get();
  uint8_t* out = t->pixels.get();
  const size_t count = size_t(t->width) * t->height;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* a = in + i * 4;
    uint8_t* texel = out + i * 4;
    // Brightness is the plain mean of the three colour bytes: 200, 100, 30 gives 330 / 3 = 110.
    // The sum is formed as int, so it cannot wrap at 255.
    texel[3] = luminance ? uint8_t((a[0] + a[1] + a[2]) / 3) : a[3];
    // Tests the alpha just written, so with brightness as the source a black texel of the alpha
    // image clears the colour too.
    if (clear && texel[3] == 0) texel[0] = texel[1] = texel[2] = 0;
  }
  return true;
}

bool BuildCubeMap(Texture* t, char* path) {
  t->kind = TEXTYPE_CUBE;
  if (t->bitsPerPixel != 24) return false;
  const char* dot = std::strrchr(path, '.');
  // At least three characters must stand before the dot. In "sky_LF.jpg" the dot is at index 6, so
  // the suffix starts at index 4.
  if (!dot || dot - path <= 2) return false;
  char* suffix = path + (dot - path) - 2;
  size_t faceBytes = 0;
  for (int face = 0; face < 6; ++face) {
    suffix[0] = kCubeSuffixes[face * 2];
    suffix[1] = kCubeSuffixes[face * 2 + 1];
    DecodedImage image = Decode(t, path);
    // Face images are stored in the authoring tool's orientation; the row treatment of each
    // face turns it into the orientation GL's cube-map face addresses.
    if (face == 2 || face == 3) {
      MirrorRows(image.texels.get(), image.width, image.height);
    } else {
      FlipRows(image.texels.get(), image.width, image.height);
    }
    if (!image.texels) return ImageMissing(t, path);
    RequirePowerOfTwo(image.width, image.height);
    if (image.width != image.height) {
      FatalExit("Warning: Cubemap sides must be square! (%i,%i)", image.width, image.height);
    }
    // The first face fixes the size for the other five and allocates the buffer for all of them:
    // at 256 x 256 a face takes 196608 bytes and the buffer 1179648.
    if (face == 0) {
      t->width = image.width;
      t->height = image.height;
      faceBytes = size_t(t->width) * t->height * 3;
      t->pixels.reset(new uint8_t[faceBytes * 6]);
    } else if (image.width != t->width || image.height != t->height) {
      FatalExit("Warning: Cubemap sides must have same size! (%i,%i)", image.width, image.height);
    }
    uint8_t* out = t->pixels.get() + faceBytes * face;
    const uint8_t* in = image.texels.get();
    const size_t count = size_t(t->width) * t->height;
    for (size_t i = 0; i < count; ++i) {
      out[i * 3] = in[i * 4];
      out[i * 3 + 1] = in[i * 4 + 1];
      out[i * 3 + 2] = in[i * 4 + 2];
    }
  }
  return true;
}

bool BuildTonalMap(Texture* t, char* path) {
  t->kind = TEXTYPE_2D;
  if (t->bitsPerPixel != 24) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot || dot - path <= 1) return false;
  // Recomputed from path because dot points to const characters, and this one is overwritten for
  // each level.
  char* digit = path + (dot - path) - 1;
  for (int level = 0; level < 3; ++level) {
    *digit = char('0' + level);
    const DecodedImage image = Decode(t, path);
    if (!image.texels) return ImageMissing(t, path);
    RequirePowerOfTwo(image.width, image.height);
    if (level == 0) {
      t->width = image.width;
      t->height = image.height;
      t->pixels.reset(new uint8_t[size_t(t->width) * t->height * 3]);
    } else if (image.width != t->width || image.height != t->height) {
      FatalExit("Warning: Tonal map levels must have same size! (%i,%i)", image.width, image.height);
    }
    const uint8_t* in = image.texels.get();
    uint8_t* out = t->pixels.get();
    const size_t count = size_t(t->width) * t->height;
    // Only the first byte of each decoded texel is used, so the levels are expected to be grey.
    // Level 2 writes texel 5 to byte 5 * 3 + 2 = 17, and the three passes together fill every byte
    // of the buffer.
    for (size_t i = 0; i < count; ++i) out[i * 3 + level] = in[i * 4];
  }
  return true;
}
