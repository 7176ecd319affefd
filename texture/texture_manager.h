// TextureManager: the one owner of every GL texture of the player.
//
// Textures are shared through a cache key made of the source names and the options in force
// (mip, fade, s3tc), counted by reference and registered in one fixed table of 4096 slots
// (at most 4095 live at once: filling the last one is fatal). Every acquisition runs the same
// protocol: key, cache lookup, build the pixels, mipmaps, upload (which frees the pixels),
// registration. Texture targets are never shared. Single-threaded; needs the GL context.
#pragma once

#include <cstdint>
#include <string>

#include "texture/image_limits.h"
#include "texture/map_ref.h"
#include "texture/pseudo_random.h"
#include "texture/texture.h"

class FileSystem;
class S3tcCache;

class TextureManager {
 public:
  static constexpr int32_t kMaxTextures = 4096;

  TextureManager() = default;
  // Frees whatever is still registered (FreeAll).
  ~TextureManager();
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // Options, read at the moment a key is made or a texture is built.
  bool s3tc = true;                    // colour textures uploaded DXT1 / DXT5
  bool mip = true;                     // loaded maps get mipmaps
  bool fade = false;                   // only a word of the cache key
  bool normalMapMode = false;          // loaded colour maps are height maps made into normal maps
  bool allowNonPowerOfTwo = true;      // such maps become rectangle textures instead of fatal
  bool alphaFromLuminance = false;     // alpha maps always give their brightness
  bool optionalMaps = false;           // an image that cannot be read is a warning and no texture
  bool clearTransparentColor = false;  // texels of alpha 0 get colour 0, 0, 0
  bool paletteNormalMaps = true;       // normal maps from height maps are palettised at upload
  // Loaded 2D maps clamp at their edges instead of repeating. Such a map is kept apart from the
  // repeating one of the same file (its key's second string ends in "#clamp"), since wrapping
  // is a property of the GL object and a scene may tile the picture a layer shows once.
  bool clampToEdge = false;
  FileSystem* fileSystem = nullptr;    // every image is opened through it
  S3tcCache* s3tcCache = nullptr;      // compressed levels kept between runs; none: compress each time
  PseudoRandom random;                 // the player's one sequence (texture/pseudo_random.h)
  // No decoded picture may have a longer side (ReadContextLimits sets the context's own).
  int32_t maxImageSide = kDefaultMaxImageSide;

  // Takes GL_MAX_TEXTURE_SIZE of the current context as maxImageSide.
  void ReadContextLimits();

  // Loaders; each returns a registered texture with a GL object, or null where noted. Size
  // rule violations and undecodable images are fatal.
  Texture* LoadColorMap(const char* path);
  Texture* LoadCubeMap(const char* path);  // path names one face: "sky_LF.jpg"
  Texture* LoadMap(const MapRef& ref);
  Texture* LoadColorAlphaMap(const char* colorPath, const char* alphaPath);
  Texture* LoadMapPair(const MapRef& color, const MapRef& alpha);  // null for a cube reference
  Texture* LoadTonalMap(const char* path);  // "ll0.png" combines ll0, ll1, ll2; null without a dot

  // Generated textures, shared through the cache like loaded ones.
  Texture* CreateNoise(int32_t size);
  Texture* CreateTonalFade(int32_t size, bool withAlpha);
  // Three hatching levels of size x size in red, green and blue, as a tonal map holds them.
  Texture* CreateTonalHatching(int32_t size);
  Texture* CreateNormalizationCubeMap(int32_t size);
  // A render texture, never shared. Non-rectangle kinds need power-of-two sides (fatal).
  Texture* CreateTarget(int32_t width, int32_t height, int32_t bits, TextureKind kind, bool fillWhite);

  // Drops one reference; the last one removes the slot (later slots move down in order) and
  // deletes the GL object. Releasing null is fatal.
  void Release(Texture* texture);
  // Deletes every registered texture whatever its reference count.
  void FreeAll();
  // The image file `name` has changed: later acquisitions of the textures built from it (a
  // cube map from any of its faces, a tonal map from any of its levels) build them anew, while
  // the ones already handed out stay valid until they are released. May forget a little more
  // than needed (names that differ only in the two characters before the extension), never less.
  void ForgetFile(const char* name);
  // One line per texture, then the total of bytesUsed in kilobytes.
  void DumpUsage();

  // The steps every acquisition shares.
  std::string MakeKey(const char* name, const char* second, float x, float y, float z) const;
  Texture* FindCached(const std::string& key);
  Texture* NewTexture();
  void RegisterTexture(Texture* texture);

  int32_t Count() const { return count_; }
  Texture* SlotAt(int32_t index) const { return index >= 0 && index < count_ ? slots_[index] : nullptr; }

 private:
  // Acquisition: key, lookup, new record; `hit` says the texture came from the cache.
  Texture* Acquire(const std::string& key, bool* hit);
  Texture* Finish(Texture* texture, const std::string& key);
  // Uncompressed, with mirrored-repeat wrapping: the hatching levels of a tonal map.
  Texture* FinishTonalMap(Texture* texture, const std::string& key);
  void Destroy(Texture* texture);

  int32_t nextId_ = 1;
  Texture* slots_[kMaxTextures] = {};
  int32_t count_ = 0;
  int32_t targetCounter_ = 0;
};
