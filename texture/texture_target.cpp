// Texture targets: the composition's render textures, created empty, never shared, refilled
// every frame from the frame buffer or from memory (video frames).
//
// Both refills re-specify the GL image only when the depth or size changes; otherwise they
// write into the existing storage, which spares the driver a reallocation every frame.
#include <cstdio>
#include <cstring>

#include "platform/gl/gl.h"
#include "platform/os/fatal.h"
#include "texture/texture_manager.h"
#include "texture/texture_upload.h"

Texture* TextureManager::CreateTarget(int32_t w, int32_t h, int32_t bits, TextureKind kind, bool fillWhite) {
  char name[32];
  std::snprintf(name, sizeof name, "@emptytarget%i", targetCounter_);
  targetCounter_ += 1;
  Texture* t = NewTexture();
  t->key = name;
  t->bitsPerPixel = bits;
  t->kind = kind;
  t->width = w;
  t->height = h;
  if (kind != TEXTYPE_NXM && (!IsPowerOfTwo(w) || !IsPowerOfTwo(h))) {
    FatalExit("For a texture target of size %i*%i the type must be TEXTYPE_NXM.", w, h);
  }
  // Without the fill the contents are undefined, and GL can allocate the storage itself.
  if (fillWhite) {
    size_t bytes = size_t(w) * h * (bits / 8);
    if (kind == TEXTYPE_CUBE) bytes *= 6;
    t->pixels.reset(new uint8_t[bytes]);
    std::memset(t->pixels.get(), 0xFF, bytes);
  }
  const bool savedS3tc = s3tc;
  s3tc = false;
  Upload(t);
  s3tc = savedS3tc;
  RegisterTexture(t);
  return t;
}

bool Texture::CopyFramebuffer(int32_t bits, int32_t w, int32_t h) {
  if (kind != TEXTYPE_2D && kind != TEXTYPE_NXM) return false;
  Bind(0);
  const GLenum target = kind == TEXTYPE_NXM ? GL_TEXTURE_RECTANGLE_NV : GL_TEXTURE_2D;
  if (bits == bitsPerPixel && w == width && h == height) {
    glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, w, h);
  } else {
    bitsPerPixel = bits;
    width = w;
    height = h;
    glCopyTexImage2D(target, 0, bits == 24 ? GL_RGB : GL_RGBA, 0, 0, w, h, 0);
  }
  Unbind(0);
  return true;
}

bool Texture::UploadPixels(const uint8_t* data, int32_t bits, int32_t w, int32_t h, bool bgr) {
  if (kind != TEXTYPE_2D && kind != TEXTYPE_NXM) return false;
  if (bits != 24 && bits != 32) return false;
  Bind(0);
  const bool sameStorage = bits == bitsPerPixel && w == width && h == height;
  bitsPerPixel = bits;
  width = w;
  height = h;
  const GLint internal = bits == 24 ? GL_RGB : GL_RGBA;
  const GLenum format = bits == 24 ? (bgr ? GL_BGR_EXT : GL_RGB) : (bgr ? GL_BGRA_EXT : GL_RGBA);
  const GLenum target = kind == TEXTYPE_NXM ? GL_TEXTURE_RECTANGLE_NV : GL_TEXTURE_2D;
  // Frames arrive as packed rows.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (sameStorage) {
    glTexSubImage2D(target, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
  } else {
    glTexImage2D(target, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    if (kind == TEXTYPE_NXM) {
      SetRectangleFilters();
    } else {
      glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
      glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  Unbind(0);
  return true;
}
