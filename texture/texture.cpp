/*
 * Binds a texture record to a texture unit and takes it off again, and gives up its pixel memory
 * or its GL object. Each bind and unbind derives the GL target from the record's kind, so kind
 * must not change between the two calls.
 */
#include "texture/texture.h"

#include "platform/gl/gl.h"
#include "texture/texture_manager.h"
#include "texture/texture_upload.h"

uint32_t TextureTargetOf(TextureKind kind) {
  switch (kind) {
    case TEXTYPE_CUBE:
      return GL_TEXTURE_CUBE_MAP_ARB;
    case TEXTYPE_NXM:
      return GL_TEXTURE_RECTANGLE_NV;
    default:
      return GL_TEXTURE_2D;
  }
}

void Texture::Bind(int32_t unit) {
  glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  const GLenum target = TextureTargetOf(kind);
  if (glName == kNoGlName) {
    glBindTexture(target, 0);
    // SpecifyImage reads the owner's s3tc option, so it is switched off around the call and then
    // restored for later uploads.
    bool* s3tc = owner ? &owner->s3tc : nullptr;
    const bool saved = s3tc && *s3tc;
    if (s3tc) *s3tc = false;
    SpecifyImage(this);
    if (s3tc) *s3tc = saved;
  } else {
    glBindTexture(target, glName);
  }
  glEnable(target);
}

void Texture::Unbind(int32_t unit) {
  glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  const GLenum target = TextureTargetOf(kind);
  glBindTexture(target, 0);
  glDisable(target);
}

TexCoordScale Texture::CoordScale() const {
  if (kind == TEXTYPE_NXM) return {float(width), float(height)};
  return {1.0f, 1.0f};
}

void Texture::FreePixelData() {
  pixels.reset();
  for (auto& level : mipLevels) level.reset();
  normals.reset();
}

void Texture::DeleteGlObject() {
  if (glName == kNoGlName) return;
  GLuint name = glName;
  glDeleteTextures(1, &name);
  glName = kNoGlName;
}
