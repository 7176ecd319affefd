/*
 * Shares textures between callers by cache key and owns them in a table without gaps. A loader
 * makes the key from the names and current options, then either takes another reference to a
 * cached record or builds a new one, which Finish uploads, names and registers. Until that
 * registration the record belongs to the loader alone, so a failed build can simply delete it.
 * Release and FreeAll are the ways out of the table, and both delete the GL object, so the context
 * must be current for them.
 */
#include "texture/texture_manager.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "texture/mipmaps.h"
#include "texture/texture_builders.h"
#include "texture/texture_upload.h"

namespace {

// Folds only the ASCII letters, independent of the locale, so "Wood.JPG" and "wood.jpg" lead to
// the same texture.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TextureManager::~TextureManager() { FreeAll(); }

void TextureManager::ReadContextLimits() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  // side stays 0 if the query writes nothing, and the default limit is then kept.
  if (side > 0) maxImageSide = side;
}

namespace {
// Ends the second string of a clamped map's key.
constexpr std::string_view kClampWord = "#clamp";
}  // namespace

std::string TextureManager::MakeKey(const char* name, const char* second, float x, float y, float z) const {
  std::string clamped;
  if (clampToEdge) {
    // second is made to point into clamped, which is why that string is declared outside the
    // block: it must live until both snprintf calls are done.
    clamped = std::string(second).append(kClampWord);
    second = clamped.c_str();
  }
  const char* format = "%s+%s@%f:%f:%f@%s:%s:%s";
  const char* words[3] = {mip ? "mip" : "", fade ? "fade" : "", s3tc ? "s3tc" : ""};
  // The first call only measures, the second writes. With mip and s3tc on, "wood.jpg" alone gives
  // "wood.jpg+@0.000000:0.000000:0.000000@mip::s3tc".
  const int n = std::snprintf(nullptr, 0, format, name, second, double(x), double(y), double(z), words[0], words[1],
                              words[2]);
  std::string key(size_t(n), '\0');
  std::snprintf(key.data(), size_t(n) + 1, format, name, second, double(x), double(y), double(z), words[0],
                words[1], words[2]);
  return key;
}

namespace {

// Whether a cache key's source name stands for the file name: the same name, or one of its set
// (cube faces differ in the two characters before the extension, tonal levels in one).
bool SameSource(const std::string& source, const std::string& name) {
  if (source.size() != name.size()) return false;
  const size_t dot = name.rfind('.');
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(uint8_t(source[i])) == std::tolower(uint8_t(name[i]))) continue;
    // A difference is accepted only in the two places before the dot. For "sky_LF.jpg" (dot at 6)
    // these are indexes 4 and 5, so "sky_RT.jpg" matches and "sea_LF.jpg" does not.
    if (dot == std::string::npos || i + 2 < dot || i >= dot) return false;
  }
  return true;
}

}  // namespace

void TextureManager::ForgetFile(const char* name) {
  if (!name || !*name) return;
  const std::string file = name;
  for (int32_t i = 0; i < count_; ++i) {
    Texture* t = slots_[i];
    // A key is "first+second@numbers@words"; targets ("@...") and forgotten keys are skipped.
    if (!t || t->key.empty() || t->key[0] == '@') continue;
    // Steps back over two '@' signs, the one before the option words and the one before the
    // numbers. Searching from the end keeps an '@' inside a file name from being taken for a
    // separator.
    size_t at = t->key.rfind('@');
    at = at == 0 || at == std::string::npos ? std::string::npos : t->key.rfind('@', at - 1);
    if (at == std::string::npos) continue;
    const std::string sources = t->key.substr(0, at);
    bool stale = false;
    // A file name may itself contain '+', so each one is tried as the separator: "a+b.png+" splits
    // into "a" and "b.png+", then into "a+b.png" and nothing.
    for (size_t plus = sources.find('+'); plus != std::string::npos && !stale; plus = sources.find('+', plus + 1))
      stale = SameSource(sources.substr(0, plus), file) || SameSource(sources.substr(plus + 1), file);
    // The changed key no longer equals what MakeKey gives for the file, so the next load builds
    // afresh. The record keeps its slot and references, and the leading '@' makes later calls skip
    // it.
    if (stale) t->key = "@replaced:" + t->key;
  }
}

Texture* TextureManager::FindCached(const std::string& key) {
  for (int32_t i = 0; i < count_; ++i) {
    Texture* t = slots_[i];
    if (!t || t->key.empty()) continue;
    if (EqualsIgnoringCase(t->key, key)) {
      // A hit hands out a new reference, which the caller must give back through Release.
      t->refCount += 1;
      std::printf("  Found in cache.\n ");
      return t;
    }
  }
  return nullptr;
}

// The record starts with one reference, the caller's, and is not yet in the table: it has to be
// registered or deleted.
Texture* TextureManager::NewTexture() {
  Texture* t = new Texture;
  t->id = nextId_++;
  t->flags = kTextureRegistered;
  t->owner = this;
  return t;
}

void TextureManager::RegisterTexture(Texture* t) {
  if (!t) return;
  t->flags |= kTextureRegistered;
  slots_[count_++] = t;
  if (count_ >= kMaxTextures) {
    count_ = kMaxTextures - 1;
    FatalExit("Too many textures (max %i)", kMaxTextures);
  }
}

Texture* TextureManager::Acquire(const std::string& key, bool* hit) {
  Texture* cached = FindCached(key);
  *hit = cached != nullptr;
  return cached ? cached : NewTexture();
}

Texture* TextureManager::Finish(Texture* t, const std::string& key) {
  Upload(t);
  // Wrapping belongs to the GL object, so it is set once, after the upload has created it. Cube
  // maps get their clamping in SpecifyImage instead.
  if (clampToEdge && t->kind == TEXTYPE_2D && t->glName != kNoGlName) {
    t->Bind(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t->Unbind(0);
  }
  t->key = key;
  RegisterTexture(t);
  return t;
}

void TextureManager::Destroy(Texture* t) {
  t->DeleteGlObject();
  delete t;
}

void TextureManager::Release(Texture* t) {
  if (!t) FatalExit("Warning: non register texture free.");
  t->refCount -= 1;
  // Other holders remain, so the slot and the GL object stay.
  if (t->refCount > 0) return;
  int32_t index = -1;
  for (int32_t i = 0; i < count_; ++i) {
    if (slots_[i] == t) {
      index = i;
      break;
    }
  }
  if (index < 0) return;
  // Closing the gap keeps slots 0 to count_ - 1 filled and in order, but moves later textures
  // down, so a slot index does not identify a texture for long.
  for (int32_t i = index; i + 1 < count_; ++i) slots_[i] = slots_[i + 1];
  slots_[--count_] = nullptr;
  Destroy(t);
}

void TextureManager::FreeAll() {
  for (int32_t i = 0; i < count_; ++i) {
    if (!slots_[i]) continue;
    Destroy(slots_[i]);
    slots_[i] = nullptr;
  }
  count_ = 0;
}

void TextureManager::DumpUsage() {
  int64_t bytes = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const Texture* t = slots_[i];
    if (!t) continue;
    std::printf("  %s, %i*%i, %i bpp, %i refs\n", t->key.c_str(), t->width, t->height, t->bitsPerPixel, t->refCount);
    bytes += t->bytesUsed;
  }
  std::printf("  %ik total texture memory used.\n", int32_t(bytes / 1024));
}

Texture* TextureManager::LoadColorMap(const char* path) { return LoadMap(MapRef::Make(path, false)); }

Texture* TextureManager::LoadCubeMap(const char* path) { return LoadMap(MapRef::Make(path, true)); }

Texture* TextureManager::LoadColorAlphaMap(const char* colorPath, const char* alphaPath) {
  return LoadMapPair(MapRef::Make(colorPath, false), MapRef::Make(alphaPath, false));
}

Texture* TextureManager::LoadMap(const MapRef& ref) {
  // BuildCubeMap overwrites the path, so it works on a copy. The key is made before that and keeps
  // the face name the caller gave, so "sky_LF.jpg" and "sky_RT.jpg" are cached separately.
  MapRef own = ref;
  own.path[MapRef::kPathSize - 1] = 0;
  const std::string key = MakeKey(own.path, own.cube ? "cube" : "", 0, 0, 0);
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) return t;
  t->bitsPerPixel = 24;
  // A cube path without a usable dot builds nothing: the texture is registered without
  // contents (a GL object with no image) rather than handed out half made.
  bool built = own.cube ? BuildCubeMap(t, own.path) : BuildColorMap(t, own.path);
  if (!built && optionalMaps) {
    delete t;
    return nullptr;
  }
  if (!built && own.cube) std::printf("Warning: cube map %s names no face to replace.\n", ref.path);
  if (mip) BuildMipmaps(t);
  return Finish(t, key);
}

Texture* TextureManager::LoadMapPair(const MapRef& color, const MapRef& alpha) {
  if (color.cube || alpha.cube) return nullptr;
  MapRef colorOwn = color;
  MapRef alphaOwn = alpha;
  colorOwn.path[MapRef::kPathSize - 1] = 0;
  alphaOwn.path[MapRef::kPathSize - 1] = 0;
  const std::string key = MakeKey(colorOwn.path, alphaOwn.path, 0, 0, 0);
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) return t;
  t->bitsPerPixel = 32;
  // The order matters: the alpha builder writes into the pixels the colour builder allocates, and
  // is not run if that one fails. Mipmaps follow only when both are done.
  if (!BuildColorMap(t, colorOwn.path) || !BuildAlphaMap(t, alphaOwn.path)) {
    delete t;
    return nullptr;
  }
  if (mip) BuildMipmaps(t);
  return Finish(t, key);
}

Texture* TextureManager::LoadTonalMap(const char* path) {
  const std::string key = MakeKey(path, "tonal", 0, 0, 0);
  bool hit = false;
  Texture* t = Acquire(key, &hit);
  if (hit) return t;
  t->bitsPerPixel = 24;
  MapRef own = MapRef::Make(path, false);
  if (!BuildTonalMap(t, own.path)) {
    delete t;
    return nullptr;
  }
  // Tonal maps get their levels whatever the mip option says.
  BuildTonalMipmaps(t, random);
  return FinishTonalMap(t, key);
}

Texture* TextureManager::FinishTonalMap(Texture* t, const std::string& key) {
  const bool savedS3tc = s3tc;
  s3tc = false;
  Finish(t, key);
  // Comes after Finish because clampToEdge may have set edge clamping there, which mirrored repeat
  // has to replace.
  t->Bind(0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT_IBM);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT_IBM);
  t->Unbind(0);
  s3tc = savedS3tc;
  return t;
}
