#include "composition/layer_drawing.h"

#include "composition/combiner_setups.h"
#include "composition/composition.h"
#include "composition/layer.h"
#include "composition/layer_geometry.h"
#include "footage/post_effect.h"
#include "platform/gl/gl.h"
#include "texture/texture.h"

namespace {

// Colour (texture x primary + secondary) x coverage, alpha the coverage (texture alpha x
// primary alpha): the source colour already weighted, for blend functions that cannot do it.
void SetUpPremultiply() {
  glEnable(GL_REGISTER_COMBINERS_NV);
  glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
  glCombinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, GL_TRUE);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_PRIMARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_RGB);
  glCombinerInputNV(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_D_NV, GL_SECONDARY_COLOR_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
  glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
  CombineCoverageAlpha();
  FinalSpare0(true);
}

}  // namespace

void SetBlend(int32_t mode) {
  glEnable(GL_BLEND);
  glDisable(GL_REGISTER_COMBINERS_NV);
  switch (mode) {
    case 2:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 3:
      SetUpPremultiply();
      glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 4:
      glBlendEquationEXT(GL_FUNC_REVERSE_SUBTRACT_EXT);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 5:
      SetUpPremultiply();
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
      break;
    case 6:
      break;
    default:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 4.0f / 255.0f);
}

void ResetBlend(int32_t mode) {
  if (mode == 4) glBlendEquationEXT(GL_FUNC_ADD_EXT);
  glDisable(GL_REGISTER_COMBINERS_NV);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
}

void DrawQuad(const Layer& layer, bool noTexture, float s, float t) {
  if (layer.type == kLayerSolid && noTexture) {
    uint32_t c = layer.color;
    glColor4f(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
              float(c >> 24) / 255.0f * layer.opacity);
  } else {
    glColor4f(1, 1, 1, layer.opacity);
  }
  glSecondaryColor3fEXT(0, 0, 0);
  glDisable(GL_CULL_FACE);
  Corner p[4] = {TransformCorner(layer, -1, -1), TransformCorner(layer, 1, -1), TransformCorner(layer, 1, 1),
                 TransformCorner(layer, -1, 1)};
  glBegin(GL_QUADS);
  glTexCoord4f(0, 0, 1, 1);
  glVertex2f(p[0].x, p[0].y);
  glTexCoord4f(s, 0, 1, 1);
  glVertex2f(p[1].x, p[1].y);
  glTexCoord4f(s, t, 1, 1);
  glVertex2f(p[2].x, p[2].y);
  glTexCoord4f(0, t, 1, 1);
  glVertex2f(p[3].x, p[3].y);
  glEnd();
  glEnable(GL_CULL_FACE);
}

void DrawGrid(const Layer& layer, int32_t /*columns*/, int32_t /*rows*/, int32_t indexCount) {
  const Composition* owner = layer.parent;
  const float* positions = owner->gridVertices;
  const float* texCoords = owner->gridVertices + 2 * size_t(owner->gridCapacity);
  const uint16_t* indices = owner->gridIndices;
  glColor4f(1, 1, 1, layer.opacity);
  glBegin(GL_TRIANGLES);
  for (int32_t k = 0; k < indexCount; ++k) {
    uint16_t i = indices[k];
    glTexCoord2f(texCoords[2 * i], texCoords[2 * i + 1]);
    glVertex2f(positions[2 * i], positions[2 * i + 1]);
  }
  glEnd();
}

void DrawLayer(Layer& layer, const RenderRecord& record) {
  Composition* owner = layer.parent;
  Texture* source = record.source;
  float s = 1, t = 1;
  if (source) {
    TexCoordScale scale = source->texCoordScale();
    s = scale.s;
    t = scale.t;
  }
  Texture* bound = source ? source : owner->fallbackTexture;
  if (record.drawEffect) {
    record.drawEffect->BeginDraw(source, layer.blendMode);
  } else {
    if (bound) bound->bind(0);
    SetBlend(layer.blendMode);
  }

  if (record.gridEffect && source && owner->gridCapacity > 0) {
    int32_t tw, th, columns, rows;
    source->size(&tw, &th);
    GridSize(tw, th, owner->gridCapacity, &columns, &rows);
    GridPositions(columns, rows, layer, owner->gridVertices);
    if (columns >= 2 && rows >= 2) {
      record.gridEffect->GridCoordinates(owner->gridVertices + 2 * size_t(owner->gridCapacity), columns, rows, s, t,
                                         float(tw) / float(th));
    }
    int32_t count = GridIndices(columns, rows, owner->gridIndices);
    DrawGrid(layer, columns, rows, count);
  } else {
    DrawQuad(layer, source == nullptr, s, t);
  }

  if (record.drawEffect) {
    record.drawEffect->EndDraw(source, layer.blendMode);
  } else {
    if (bound) bound->unbind(0);
    ResetBlend(layer.blendMode);
  }
}
