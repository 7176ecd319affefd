/*
 * Emulates paletted textures by keeping a colour table for each texture and target, and expanding
 * 8-bit indices through it into RGBA texels when an image is uploaded. The colour table calls fill
 * and query the table of the texture bound to the target; the image calls look that table up,
 * expand with the caller's unpack state and hand the result to the driver. The driver stores only
 * colours, so a table changed later affects later uploads and not images already stored. The
 * tables belong to the current layer context and are dropped when their texture is deleted.
 */
#include "platform/gl/paletted_texture.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gl/emulated_calls.h"
#include "platform/gl/layer_context_data.h"
#include "platform/gl/layer_state.h"

namespace {

constexpr int kMaxTableWidth = ColorTables::kMaxWidth;
using ColorTable = ColorTables::Table;

std::vector<ColorTable>& Tables() { return CurrentLayerContext().colorTables.tables; }

GLenum BindingQuery(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
    // Other targets, among them 3D, rectangle and proxy targets, have no palette here; FindTable
    // turns this into null.
    default: return GL_NONE;
  }
}

// Cube faces share the cube map's table.
GLenum TableTarget(GLenum imageTarget) {
  // The six cube face enums are consecutive, so a range test finds them.
  if (imageTarget >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && imageTarget <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
    return GL_TEXTURE_CUBE_MAP;
  return imageTarget;
}

// Looks the table up by the bound texture's name together with the target, since name 0 stands for
// a different default texture on each target. The pointer leads into the vector, so it holds only
// until a table is added or erased.
ColorTable* FindTable(GLenum target, bool create) {
  GLenum query = BindingQuery(target);
  if (query == GL_NONE) return nullptr;
  GLint bound = 0;
  glGetIntegerv(query, &bound);
  std::vector<ColorTable>& tables = Tables();
  for (ColorTable& t : tables)
    if (t.texture == GLuint(bound) && t.target == target) return &t;
  if (!create) return nullptr;
  ColorTable t{};
  t.texture = GLuint(bound);
  t.target = target;
  // Every texture's palette starts as one opaque white entry.
  t.internalFormat = GL_RGBA;
  t.width = 1;
  t.hasAlpha = true;
  // Sets the four bytes of entry 0; the other entries stay zero from the initialization above.
  std::memset(t.rgba, 255, 4);
  tables.push_back(t);
  return &tables.back();
}

bool HasAlphaFormat(GLenum f) {
  switch (f) {
    case GL_RGBA: case GL_RGBA8: case GL_RGBA4: case GL_RGB5_A1: case GL_RGBA2:
    case GL_ALPHA: case GL_ALPHA8: case GL_LUMINANCE_ALPHA: case GL_LUMINANCE8_ALPHA8:
    // GL samples an intensity texture's alpha from the intensity, so these formats count as having
    // alpha.
    case GL_INTENSITY: case GL_INTENSITY8:
      return true;
    default:
      return false;
  }
}

bool IsTableInternalFormat(GLenum f) {
  switch (f) {
    case GL_RGB: case GL_RGB8: case GL_RGB5: case GL_RGB4: case GL_R3_G3_B2:
    case GL_LUMINANCE: case GL_LUMINANCE8:
      return true;
    default:
      return HasAlphaFormat(f);
  }
}

// Components per table entry and their order, for the source formats accepted.
bool SourceLayout(GLenum format, int* components, int order[4]) {
  // order[c] is the source byte that component c comes from. All four places are copied even for
  // three components, and the caller reads only those it needs; the luminance formats leave order
  // alone.
  static const int rgba[4] = {0, 1, 2, 3}, bgra[4] = {2, 1, 0, 3};
  switch (format) {
    case GL_RGB: *components = 3; std::memcpy(order, rgba, sizeof rgba); return true;
    case GL_RGBA: *components = 4; std::memcpy(order, rgba, sizeof rgba); return true;
    case GL_BGR: *components = 3; std::memcpy(order, bgra, sizeof bgra); return true;
    case GL_BGRA: *components = 4; std::memcpy(order, bgra, sizeof bgra); return true;
    case GL_LUMINANCE: *components = 1; return true;
    case GL_LUMINANCE_ALPHA: *components = 2; return true;
    default: return false;
  }
}

// Expands width x height indices, read with the current unpack state, into RGBA texels.
bool Expand(const ColorTable& table, GLsizei width, GLsizei height, const void* pixels,
            std::vector<uint8_t>& out) {
  GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
  // A row length of 0 means rows as long as the image. Each index is one byte, so a width of 5
  // with alignment 4 gives (5 + 3) / 4 * 4 = 8 bytes from row to row.
  size_t stride = size_t(rowLength > 0 ? rowLength : width);
  stride = (stride + size_t(alignment) - 1) / size_t(alignment) * size_t(alignment);
  const uint8_t* src = static_cast<const uint8_t*>(pixels);
  out.resize(size_t(width) * size_t(height) * 4);
  // Table widths are powers of two, so the mask wraps any index into the table: with 16 entries
  // index 19 reads entry 3, and with one entry every index reads entry 0.
  unsigned mask = unsigned(table.width - 1);
  for (GLsizei y = 0; y < height; ++y) {
    const uint8_t* row = src + (size_t(y) + size_t(skipRows)) * stride + size_t(skipPixels);
    uint8_t* dst = out.data() + size_t(y) * size_t(width) * 4;
    for (GLsizei x = 0; x < width; ++x) std::memcpy(dst + 4 * x, table.rgba + 4 * (row[x] & mask), 4);
  }
  return true;
}

// Uploads RGBA texels with default unpacking, keeping the caller's unpack state.
template <typename Upload>
void WithDefaultUnpack(Upload upload) {
  // The expanded rows are tightly packed from the start of the buffer, so the caller's row length
  // or skips would make the driver read the wrong texels. The push and pop put the caller's values
  // back afterwards.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  upload();
  glPopClientAttrib();
}

}  // namespace

void APIENTRY layer_glColorTableEXT(GLenum target, GLenum internalFormat, GLsizei width,
                                    GLenum format, GLenum type, const void* data) {
  if (target == GL_PROXY_TEXTURE_1D || target == GL_PROXY_TEXTURE_2D ||
      target == GL_PROXY_TEXTURE_CUBE_MAP)
    return;
  int components = 0;
  int order[4] = {0, 1, 2, 3};
  if (BindingQuery(target) == GL_NONE || !IsTableInternalFormat(internalFormat) ||
      !SourceLayout(format, &components, order) || type != GL_UNSIGNED_BYTE)
    return LayerError(GL_INVALID_ENUM);
  // A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and is
  // refused. These checks come before FindTable, so a refused call neither creates nor alters a
  // table.
  if (width < 1 || width > kMaxTableWidth || (width & (width - 1)) != 0)
    return LayerError(GL_INVALID_VALUE);
  if (!data) return LayerError(GL_INVALID_VALUE);
  ColorTable* t = FindTable(target, true);
  t->internalFormat = internalFormat;
  t->width = width;
  t->hasAlpha = HasAlphaFormat(internalFormat);
  const uint8_t* src = static_cast<const uint8_t*>(data);
  for (int i = 0; i < width; ++i, src += components) {
    uint8_t* e = t->rgba + 4 * i;
    if (components == 1) {
      e[0] = e[1] = e[2] = src[0];
      e[3] = 255;
    } else if (components == 2) {
      e[0] = e[1] = e[2] = src[0];
      e[3] = src[1];
    } else {
      // The table is stored as RGBA whatever the source order: the GL_BGRA bytes 10, 20, 30, 40
      // become 30, 20, 10, 40.
      for (int c = 0; c < 3; ++c) e[c] = src[order[c]];
      e[3] = components == 4 ? src[order[3]] : 255;
    }
    // An internal format without alpha makes the entry opaque even when the source supplied an
    // alpha.
    if (!t->hasAlpha) e[3] = 255;
  }
}

void APIENTRY layer_glGetColorTableEXT(GLenum target, GLenum format, GLenum type, void* data) {
  if (type != GL_UNSIGNED_BYTE || (format != GL_RGBA && format != GL_RGB))
    return LayerError(GL_INVALID_ENUM);
  // Creating the table on a query lets a texture that was never given a palette answer with the
  // default white entry.
  const ColorTable* t = FindTable(target, true);
  if (!t) return LayerError(GL_INVALID_ENUM);
  uint8_t* dst = static_cast<uint8_t*>(data);
  int n = format == GL_RGBA ? 4 : 3;
  // Entries are four bytes apart in the table but n apart in data, so for GL_RGB the copy drops
  // each alpha.
  for (int i = 0; i < t->width; ++i) std::memcpy(dst + n * i, t->rgba + 4 * i, size_t(n));
}

void APIENTRY layer_glGetColorTableParameterivEXT(GLenum target, GLenum pname, GLint* params) {
  const ColorTable* t = FindTable(target, true);
  if (!t) return LayerError(GL_INVALID_ENUM);
  switch (pname) {
    case GL_COLOR_TABLE_FORMAT_SGI: *params = GLint(t->internalFormat); return;
    case GL_COLOR_TABLE_WIDTH_SGI: *params = t->width; return;
    case GL_COLOR_TABLE_RED_SIZE_SGI:
    case GL_COLOR_TABLE_GREEN_SIZE_SGI:
    case GL_COLOR_TABLE_BLUE_SIZE_SGI: *params = 8; return;
    case GL_COLOR_TABLE_ALPHA_SIZE_SGI: *params = t->hasAlpha ? 8 : 0; return;
    case GL_COLOR_TABLE_LUMINANCE_SIZE_SGI:
    case GL_COLOR_TABLE_INTENSITY_SIZE_SGI: *params = 0; return;
    default: LayerError(GL_INVALID_ENUM);
  }
}

void APIENTRY layer_glGetColorTableParameterfvEXT(GLenum target, GLenum pname, GLfloat* params) {
  GLint i = 0;
  layer_glGetColorTableParameterivEXT(target, pname, &i);
  *params = GLfloat(i);
}

void PalettedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                        GLsizei height, GLint border, GLenum format, GLenum type,
                        const void* pixels) {
  if (format != GL_COLOR_INDEX || (type != GL_UNSIGNED_BYTE && pixels))
    return LayerError(format != GL_COLOR_INDEX ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
  if (width < 0 || height < 0) return LayerError(GL_INVALID_VALUE);
  const ColorTable* table = FindTable(TableTarget(target), true);
  if (!table) return LayerError(GL_INVALID_ENUM);
  // The stored format follows the palette and not the caller's internalformat: without alpha in
  // the table, RGB is enough.
  GLint stored = table->hasAlpha ? GL_RGBA8 : GL_RGB8;
  (void)internalformat;
  // Null pixels only allocate the image, so there is nothing to expand.
  if (!pixels) {
    glTexImage2D(target, level, stored, width, height, border, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return;
  }
  std::vector<uint8_t> texels;
  // Expansion has to come before WithDefaultUnpack, because it reads the unpack state that the
  // latter replaces.
  Expand(*table, width, height, pixels, texels);
  WithDefaultUnpack([&] {
    glTexImage2D(target, level, stored, width, height, border, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
  });
}

void PalettedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                           GLsizei width, GLsizei height, GLenum type, const void* pixels) {
  if (type != GL_UNSIGNED_BYTE) return LayerError(GL_INVALID_ENUM);
  // Unlike a full image, a sub-image has no storage to allocate, so null pixels are an error here.
  if (width < 0 || height < 0 || !pixels) return LayerError(GL_INVALID_VALUE);
  const ColorTable* table = FindTable(TableTarget(target), true);
  if (!table) return LayerError(GL_INVALID_ENUM);
  std::vector<uint8_t> texels;
  Expand(*table, width, height, pixels, texels);
  WithDefaultUnpack([&] {
    glTexSubImage2D(target, level, xoffset, yoffset, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
  });
}

// Drops a texture's tables on every target. A name listed twice does no harm, as the second pass
// finds nothing left to erase.
void PalettedForgetTextures(GLsizei n, const GLuint* textures) {
  std::vector<ColorTable>& tables = Tables();
  if (n <= 0 || !textures || tables.empty()) return;
  for (GLsizei i = 0; i < n; ++i)
    std::erase_if(tables, [&](const ColorTable& t) { return t.texture == textures[i]; });
}
