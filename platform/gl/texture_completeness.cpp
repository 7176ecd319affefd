/*
 * Reads image sizes and formats back from the driver and compares each level with what the base
 * level implies. The queries act on the active texture unit, so the entry point selects the wanted
 * unit and restores the previous one afterwards. Nothing is cached, so each call repeats the
 * queries.
 */
#include "platform/gl/texture_completeness.h"

#include <GL/glext.h>

namespace {

struct Level {
  GLint width = 0, height = 0, format = 0;
};

Level LevelOf(GLenum image, GLint level) {
  Level l;
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_HEIGHT, &l.height);
  glGetTexLevelParameteriv(image, level, GL_TEXTURE_INTERNAL_FORMAT, &l.format);
  return l;
}

bool BoundTextureComplete(GLenum target) {
  bool cube = target == GL_TEXTURE_CUBE_MAP;
  GLint base = 0, maxLevel = 1000, minFilter = GL_NEAREST_MIPMAP_LINEAR;
  glGetTexParameteriv(target, GL_TEXTURE_BASE_LEVEL, &base);
  glGetTexParameteriv(target, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  glGetTexParameteriv(target, GL_TEXTURE_MIN_FILTER, &minFilter);
  GLenum first = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X) : target;
  Level top = LevelOf(first, base);
  if (top.width <= 0 || top.height <= 0 || (cube && top.width != top.height)) return false;
  bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
  GLint last = base;
  if (mipmapped) {
    // The longer side sets the chain length: 64x16 takes six halvings to reach 1, so last is base
    // + 6 unless the maximum level cuts it short.
    for (GLint w = top.width > top.height ? top.width : top.height; w > 1; w >>= 1) ++last;
    if (last > maxLevel) last = maxLevel;
  }
  for (int face = 0; face < (cube ? 6 : 1); ++face) {
    GLenum image = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
    for (GLint level = base; level <= last; ++level) {
      Level l = LevelOf(image, level);
      GLint k = level - base;
      GLint w = top.width >> k, h = top.height >> k;
      // A side that has reached 1 stays there: for an 8x2 base, level 2 is expected as 2x1, not
      // 2x0.
      if (l.width != (w > 0 ? w : 1) || l.height != (h > 0 ? h : 1) || l.format != top.format) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool TextureTargetComplete(int unit, GLenum target) {
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  bool complete = BoundTextureComplete(target);
  glActiveTexture(GLenum(active));
  return complete;
}
