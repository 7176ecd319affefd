#include "composition/layer_drawing.h"
#include "footage/blend_mode.h"

#include "composition/composition.h"
#include "composition/layer.h"
#include "composition/layer_geometry.h"
#include "footage/post_effect.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

namespace {

// Draws count vertices (indices, when given, of the arrays) from client arrays of 2D positions
// and texture coordinates on unit 0, and turns the arrays off again: immediate mode makes the
// driver allocate on every draw, arrays do not.
void DrawFromArrays(GLenum mode, const float* positions, const float* texCoords, int32_t texCoordSize, int32_t count,
                    const uint16_t* indices) {
  // The texture coordinate calls below act on the active client unit, so unit 0 is selected first.
  glClientActiveTextureARB(GL_TEXTURE0_ARB);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(texCoordSize, GL_FLOAT, 0, texCoords);
  if (indices) {
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
  } else {
    glDrawArrays(mode, 0, count);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void DrawQuad(const Layer& layer, bool noTexture, float s, float t) {
  // The layer's colour is applied just when no texture carries it; otherwise white leaves the
  // texels unchanged and opacity scales alpha. Colour 0x80FF0000 at opacity 0.5 gives red 0, green
  // 0, blue 1 and alpha 128 / 255 * 0.5, about 0.25.
  if (layer.type == kLayerSolid && noTexture) {
    uint32_t c = layer.color;
    glColor4f(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
              float(c >> 24) / 255.0f * layer.opacity);
  } else {
    glColor4f(1, 1, 1, layer.opacity);
  }
  glSecondaryColor3fEXT(0, 0, 0);
  // A negative scale on one axis mirrors the quad and reverses its winding, which culling could
  // drop. Culling is on after the draw, whatever it was before.
  glDisable(GL_CULL_FACE);
  Corner p[4] = {TransformCorner(layer, -1, -1), TransformCorner(layer, 1, -1), TransformCorner(layer, 1, 1),
                 TransformCorner(layer, -1, 1)};
  const float positions[4][2] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
  // s and t are the part of the texture the picture covers. The fourth component stays 1, so no
  // projective division changes them.
  const float texCoords[4][4] = {{0, 0, 1, 1}, {s, 0, 1, 1}, {s, t, 1, 1}, {0, t, 1, 1}};
  DrawFromArrays(GL_QUADS, &positions[0][0], &texCoords[0][0], 4, 4, nullptr);
  glEnable(GL_CULL_FACE);
}

void DrawBentGrid(Composition& owner, PostEffect& gridEffect, Texture& source, Corner p0, Corner p1, Corner p2,
                  float alpha) {
  if (owner.gridCapacity <= 0) return;
  int32_t tw, th, columns, rows;
  source.Size(&tw, &th);
  GridSize(tw, th, owner.gridCapacity, &columns, &rows);
  if (columns < 2 || rows < 2) return;
  float* positions = owner.gridVertices;
  float* texCoords = owner.gridVertices + 2 * size_t(owner.gridCapacity);
  GridPositions(columns, rows, p0, p1, p2, positions);
  TexCoordScale extent = source.CoordScale();
  gridEffect.GridCoordinates(texCoords, columns, rows, extent.s, extent.t, float(tw) / float(th));
  int32_t indexCount = GridIndices(columns, rows, owner.gridIndices);
  glColor4f(1, 1, 1, alpha);
  DrawFromArrays(GL_TRIANGLES, positions, texCoords, 2, indexCount, owner.gridIndices);
}

void DrawLayer(Layer& layer, const RenderRecord& record) {
  Composition* owner = layer.parent;
  Texture* source = record.source;
  float s = 1, t = 1;
  if (source) {
    TexCoordScale scale = source->CoordScale();
    s = scale.s;
    t = scale.t;
  }
  // Without a texture the layer is its colour times the white fallback. Where the fixed-function
  // environment draws it, texturing off gives that colour without a texture read per pixel; the
  // register combiners of multiply and screen read texture 0, so there the fallback is bound.
  Texture* bound = source ? source : ReadsTextureUnit(layer.blendMode) ? owner->fallbackTexture : nullptr;
  if (record.drawEffect) {
    record.drawEffect->BeginDraw(source, layer.blendMode);
  } else {
    if (bound) {
      bound->Bind(0);
    } else {
      glActiveTextureARB(GL_TEXTURE0_ARB);
      glDisable(GL_TEXTURE_2D);
    }
    SetBlend(layer.blendMode);
  }

  if (record.gridEffect && source && owner->gridCapacity > 0) {
    DrawBentGrid(*owner, *record.gridEffect, *source, TransformCorner(layer, -1, -1), TransformCorner(layer, 1, -1),
                 TransformCorner(layer, -1, 1), layer.opacity);
  } else {
    DrawQuad(layer, source == nullptr, s, t);
  }

  if (record.drawEffect) {
    record.drawEffect->EndDraw(source, layer.blendMode);
  } else {
    if (bound) bound->Unbind(0);
    ResetBlend(layer.blendMode);
  }
}
