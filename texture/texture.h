// Texture: one OpenGL texture as the TextureManager holds it.
//
// A record carries its pixel data only between building and upload (pixels, mipLevels,
// normals, palette); after the upload it holds the GL object and its metadata (size, kind,
// bits, key, counts), so no image stays in system memory while frames are drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TextureManager;

// The GL target a texture lives on.
enum TextureKind : int32_t {
  TEXTYPE_2D = 0,      // GL_TEXTURE_2D, power-of-two sides
  TEXTYPE_CUBE = 1,    // GL_TEXTURE_CUBE_MAP_ARB, six square faces
  TEXTYPE_2D_TOO = 2,  // unused, treated like TEXTYPE_2D
  TEXTYPE_NXM = 3,     // GL_TEXTURE_RECTANGLE_NV, any size, addressed in texels
};

// Texture::flags bits.
constexpr uint32_t kTextureRegistered = 0x01;
constexpr uint32_t kTextureNormalFromHeight = 0x40;
constexpr uint32_t kTexturePalettised = 0x80;

constexpr int32_t kMaxMipLevels = 16;
// glName while no GL object exists.
constexpr uint32_t kNoGlName = 0xFFFFFFFFu;

struct TexCoordScale {
  float s;
  float t;
};

struct Texture {
  int32_t id = 0;
  uint32_t flags = 0;
  TextureKind kind = TEXTYPE_2D;
  TextureManager* owner = nullptr;
  int32_t bytesUsed = 0;  // level 0 as counted by the upload
  std::string key;        // cache key, or "@emptytarget<n>" for a texture target
  uint32_t glName = kNoGlName;
  int32_t width = 0;      // of level 0; for a cube map of one face
  int32_t height = 0;
  int32_t refCount = 1;
  std::unique_ptr<uint8_t[]> pixels;  // level 0, rows bottom first; a cube map's six faces in a row
  int32_t bitsPerPixel = 0;           // 24 (R,G,B), 32 (R,G,B,A) or 8 (palette index)
  int32_t mipCount = 0;               // levels prepared below level 0
  std::unique_ptr<uint8_t[]> mipLevels[kMaxMipLevels];  // level i + 1 in mipLevels[i]
  std::unique_ptr<float[]> normals;   // x, y, z per texel, only while a normal map is filtered
  std::unique_ptr<uint8_t[]> palette; // 256 entries of B, G, R for palettised records

  // Activates `unit`, binds the texture on its kind's target and enables that target. A record
  // without a GL object is specified into the target's default object (name 0) instead, every
  // time, uncompressed.
  void Bind(int32_t unit);
  // Activates `unit`, binds 0 on the kind's target and disables that target (only that one).
  void Unbind(int32_t unit);
  // Rectangle textures are addressed in texels: callers multiply their 0...1 coordinates by this.
  TexCoordScale CoordScale() const;
  void Size(int32_t* w, int32_t* h) const {
    *w = width;
    *h = height;
  }

  // Texture-target updates (2D and rectangle only). Both report false for what they do not
  // handle and then change nothing.
  bool CopyFramebuffer(int32_t bits, int32_t w, int32_t h);
  bool UploadPixels(const uint8_t* data, int32_t bits, int32_t w, int32_t h, bool bgr);

  // Frees the pixel data (level 0, levels, normals); mipCount keeps its value.
  void FreePixelData();
  // glDeleteTextures on the GL object when there is one.
  void DeleteGlObject();
};

// The GL target of a kind (GL_TEXTURE_2D for 0 and 2).
uint32_t TextureTargetOf(TextureKind kind);
// Powers of two as the size rules count them: 0, 1, 2, 4, 8, ...
inline bool IsPowerOfTwo(int32_t side) { return side >= 0 && (side & (side - 1)) == 0; }
